#pragma once
// The editor's main window, "ORVEL Map Editor".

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
class QPushButton;
class QScrollBar;
class QTabWidget;
class QUndoStack;
class RoomView;
class WorldMapGrid;
struct WorldSnapshot;

// Creates the application and the main window and runs its event loop; returns the exit status.
// A world file named on the command line is loaded once the window is up.
int RunEditorWindow(int argc, char** argv);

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

    // The controls, by the names the rest of the editor knows them.
    QGroupBox* Frame1;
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

    QUndoStack* History;
    QAction* UndoAction;
    QAction* RedoAction;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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

    // Tile list
    void FillTileList();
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
    void LoadWorldCommand();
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
};
