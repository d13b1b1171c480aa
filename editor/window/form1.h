#pragma once
// The editor's main window, "ORVEL Map Editor".

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class FileDialogs;
class Prompts;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTabWidget;
class QUndoStack;
class RoomView;
class RoomViewArea;
class WorldMapGrid;
struct WorldSnapshot;

// Creates the application and the main window and runs its event loop; returns the exit status.
// argv may hold Qt's own options; world, when not empty, is loaded once the window is up.
int RunEditorWindow(int argc, char** argv, const std::string& world);

// Keeps Qt's notice about a missing XDG_RUNTIME_DIR (it then uses a folder of its own) out of the
// user's terminal; every other message goes where it went before.
void QuietQtRuntimeFolderNotice();

// Most recently opened or saved worlds first, as Qt's settings store keeps them for the user.
inline constexpr int RecentWorldsKept = 8;
QStringList RecentWorlds();

class Form1 : public QWidget {
    Q_OBJECT
  public:
    // Questions, messages and file choices go through prompts and dialogs, which outlive the window.
    Form1(Prompts& prompts, FileDialogs& dialogs, QWidget* parent = nullptr);
    ~Form1() override;

    // The load command for a path chosen elsewhere (the command line): as after the dialog.
    void LoadWorldFile(const std::string& path);
    // Re-renders the edit buffer and repaints the room view with its labels.
    void RefreshRoom();
    // Whether the world has unsaved changes; the status bar shows the mark.
    void SetModified(bool modified);

    // The controls, by the names the rest of the editor knows them.
    QGroupBox* Frame1;
    RoomViewArea* RoomArea;
    RoomView* RoomPic;
    QLabel* ImgTileSel;
    QLabel* ImgTileShadow;
    QLabel* LabelCoord;
    QLabel* LabelTileCode;
    QLabel* LabelNoRoom;

    QTabWidget* TabTiles;
    QListWidget* ListaTiles;
    QLabel* Graphic;
    QLabel* Mask;
    QListWidget* ListNPCs;
    QLabel* GraphNPC;
    QLabel* MaskNPC;

    QGroupBox* LayerFrame;
    QScrollBar* LayerScroll;
    QLineEdit* LayerNumCtrl;
    QGroupBox* TileOptionsFrame;
    QCheckBox* Special;
    QCheckBox* Inverted;
    QCheckBox* ArrangeTilesCheck;
    QGroupBox* RoomTypeFrame;
    QComboBox* RoomColorCtrl;
    QComboBox* RoomSizeCtrl;
    QLineEdit* RoomNameText;
    QGroupBox* DisplayFrame;
    QCheckBox* GridOnCtrl;
    QCheckBox* ShowEmptySpCtrl;
    QCheckBox* Showwalkability;
    QGroupBox* WorldMapFrame;
    WorldMapGrid* WorldMapCtrl;
    QLabel* LabelRoom;

    QPushButton* LoadWorldBtn;
    QPushButton* SaveWorldBtn;
    QPushButton* SaveAsBtn;
    QPushButton* ChangeTiles;
    QPushButton* ReloadTilesBtn;
    QPushButton* GenerateMap;
    QPushButton* TileUsage;
    QPushButton* RecentWorldsBtn;
    QMenu* RecentWorldsMenu;

    // The file name with its unsaved-changes mark, the room, the cell under the pointer, the tile chosen;
    // messages after saves, loads and reports.
    QStatusBar* StatusBar;
    QLabel* StatusFile;
    QLabel* StatusRoom;
    QLabel* StatusCell;
    QLabel* StatusTile;

    QUndoStack* History;
    QAction* UndoAction;
    QAction* RedoAction;
    QAction* LoadAction;   // Ctrl+O
    QAction* SaveAsAction; // Ctrl+Shift+S
    QAction* ZoomInAction; // Ctrl++ (and Ctrl+=), Ctrl+wheel up
    QAction* ZoomOutAction;
    QAction* ZoomFitAction; // Ctrl+0

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void ConnectControls();
    void StartUp();

    // Room view
    void RoomViewMouseMove(QPoint position);
    void RoomViewMousePress(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void RoomViewMouseRelease(QPoint position);
    void ShowCellLabels(); // what the cell under the pointer holds
    bool RoomViewKeyPress(QKeyEvent* event);
    void MapPointer(QPoint position);
    bool PointerOverGrid() const;
    int CurrentLayer() const;
    std::uint8_t& CellUnderPointer();
    void LayerTextChanged();
    void InkChosen(bool evenLines, int index);
    void RoomNameEdited(const QString& text);
    void ShowInks();
    void ShowRoomLabels();
    void ViewScaleChanged(int scale);
    void PlaceMarkers();

    // Status bar
    void ShowFileStatus();
    void ShowRoomStatus();
    void ShowCellStatus();
    void ShowTileStatus();
    void ShowMessage(const QString& text);

    // Tile list
    void FillTileList();
    void RefreshTileIcons();
    void TileChosen(int row);

    // World map
    void SelectionChanged(int row, int column);
    void ShowCurrentRoom();
    void PaintRoomCell(int room);
    void PaintAllRoomCells();
    void CreateCurrentRoom();
    void DeleteCurrentRoom();
    void RoomDragStarted(Qt::KeyboardModifiers modifiers);
    void RoomDropped(int row, int column);

    // Commands
    bool OfferSaveBeforeLoading(); // false when the user cancelled or the save did not happen
    void LoadWorldCommand();
    void LoadDroppedOrRecent(const std::string& path);
    void RememberWorld(const std::string& path);
    void FillRecentWorldsMenu();
    void UpdateSaveButtons();
    bool SaveWorldCommand();
    bool SaveAsCommand();
    bool SaveWorldTo(const std::string& path);
    void ChangeTilesCommand();
    void ReloadTilesCommand();
    void GenerateMapCommand();
    void TileUsageCommand();

    // History
    WorldSnapshot BeginChange(const std::vector<std::uint8_t>& rooms) const;
    void CommitChange(const WorldSnapshot& before, const QString& text, int mergeKind = -1);
    void RestoreSnapshot(const WorldSnapshot& snapshot);
    void UndoChange();
    void RedoChange();
    void ClearHistory();

    Prompts& prompts_;
    FileDialogs& dialogs_;
    bool started_ = false;
    // The label file of the loaded world when it existed but could not be read: saving over it would
    // replace the names it holds with blank ones, so saves to that world are refused.
    std::string unreadableLabels_;
    int iconInks_ = -1; // the inks the tile pictures were drawn in, even * 256 + odd
};
