#include "window/form1.h"

#include "graphics/map_generation.h"
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "window/file_dialogs.h"
#include "window/message_box_prompts.h"
#include "window/room_pointer.h"
#include "window/room_view.h"
#include "window/world_history.h"
#include "window/world_map_grid.h"
#include "world/file_access.h"
#include "world/prompts.h"
#include "world/tile_usage.h"
#include "world/visible_text.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int WorldMapCellSize = 21; // pixels per world-map cell, so the whole map fits beside the room
constexpr int PreviewSize = 96;      // the tile previews show tiles enlarged twice, as in the room view
constexpr int IconLimit = 48;        // tile pictures in the lists: their own size, up to this on a side
constexpr int MessageTime = 10000;   // milliseconds a status-bar message stays
constexpr const char* NotCreatedText = "This Room Has Not  Been Created Yet";
constexpr const char* InvalidLayerText = "Invalid value";
constexpr const char* WorldFileFilter = "Text Files(*.txt)";
constexpr const char* LoadQuestion = "World has been modified. Save before loading another?";

QStringList WorldFileFilters() {
    return {QStringLiteral("All Files (*.*)"), QString::fromLatin1(WorldFileFilter)};
}

FileDialogRequest WorldFileRequest(FileDialogRequest::Mode mode, const QString& title,
                                   const std::string& start) {
    FileDialogRequest request;
    request.DialogMode = mode;
    request.Title = title;
    request.StartFile = start;
    request.Filters = WorldFileFilters();
    request.SelectedFilter = QString::fromLatin1(WorldFileFilter);
    return request;
}

QPixmap PreviewPixmap(const QImage& image) {
    if (image.isNull()) return {};
    QImage shown = image;
    if (image.width() * 2 <= PreviewSize && image.height() * 2 <= PreviewSize)
        shown = image.scaled(image.width() * 2, image.height() * 2);
    else
        shown = image.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio);
    return QPixmap::fromImage(shown);
}

QLabel* MakePreviewBox(QWidget* parent, const QString& toolTip) {
    auto* box = new QLabel(parent);
    box->setFixedSize(PreviewSize, PreviewSize);
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Box);
    box->setStyleSheet(QStringLiteral("background: black"));
    box->setToolTip(toolTip);
    return box;
}

// A tab page of the tile lists: the list, its entries with their pictures, over its "Picture" and "Mask"
// boxes.
QWidget* MakeListPage(QListWidget* list, QLabel* picture, QLabel* mask) {
    list->setIconSize(QSize(24, 36));
    list->setSpacing(1);
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(list, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Picture"), page), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("Mask"), page), 1, 1);
    layout->addWidget(picture, 2, 0);
    layout->addWidget(mask, 2, 1);
    return page;
}

QCheckBox* MakeCheckBox(const char* caption, const char* toolTip, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    if (toolTip) box->setToolTip(QString::fromLatin1(toolTip));
    return box;
}

QPushButton* MakeButton(const char* caption, const char* toolTip, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    if (toolTip) button->setToolTip(QString::fromLatin1(toolTip));
    return button;
}

QComboBox* MakeInkBox(const char* toolTip, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setToolTip(QString::fromLatin1(toolTip));
    return box;
}

// The layer box's number: nothing for an empty box or text that is not a whole number (the box takes only
// digits); a number too long for an int counts as above the top layer.
std::optional<int> LayerBoxNumber(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : RoomLayers;
}

// Room names are kept on one line of the label file, in its 8-bit text: control characters (line breaks,
// tabs, escapes) become spaces as they are typed, pasted or dropped, and characters the label file
// cannot hold become '?', as they would be saved.
class RoomNameValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& c : input) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() <= 0x9F) ||
                c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
                c = QLatin1Char(' ');
            else if (c.unicode() > 0xFF)
                c = QLatin1Char('?');
        }
        return Acceptable;
    }
};

// The last component of a path as the status bar shows it, control characters made visible.
QString FileNameOf(const std::string& path) {
    const QString name = QFileInfo(QFile::decodeName(path.c_str())).fileName();
    return QFile::decodeName(VisibleText(QFile::encodeName(name).toStdString()).c_str());
}

bool IsUndoKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
           event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

// Messages shown while the busy pointer is up get the normal pointer back for as long as they are open.
class BusyPrompts : public Prompts {
  public:
    explicit BusyPrompts(Prompts& inner) : inner_(inner) {}
    Answer Ask(std::string_view text, Buttons buttons, Icon icon, std::string_view title) override {
        QApplication::restoreOverrideCursor();
        const Answer answer = inner_.Ask(text, buttons, icon, title);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return answer;
    }
    void Tell(std::string_view text, Icon icon) override {
        QApplication::restoreOverrideCursor();
        inner_.Tell(text, icon);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

  private:
    Prompts& inner_;
};

} // namespace

Form1::Form1(Prompts& prompts, FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), prompts_(prompts), dialogs_(dialogs) {
    // The window owns the editor's state: a new window starts from an empty world.
    for (Room& room : Rooms) room = Room{};
    ClearEditCells();
    Editor = EditorState{};

    setWindowTitle(QString::fromLatin1(EditorCaption));
    BuildControls();
    ConnectControls();
}

Form1::~Form1() = default;

void Form1::BuildControls() {
    // Room view and the labels about the cell under the pointer.
    Frame1 = new QGroupBox(QStringLiteral("Room"), this);
    RoomPic = new RoomView;
    RoomArea = new RoomViewArea(RoomPic, Frame1);
    ImgTileShadow = new QLabel(RoomPic);
    ImgTileSel = new QLabel(RoomPic);
    for (QLabel* marker : {ImgTileShadow, ImgTileSel}) {
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->hide();
    }
    LabelNoRoom = new QLabel(QString::fromLatin1(NotCreatedText), RoomPic);
    LabelNoRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
    LabelNoRoom->setStyleSheet(QStringLiteral("color: white; background: rgb(0, 0, 128); padding: 6px"));
    LabelNoRoom->adjustSize();
    ViewScaleChanged(RoomPic->Scale());
    LabelCoord = new QLabel(QStringLiteral("Outside map"), Frame1);
    LabelTileCode = new QLabel(QStringLiteral("Tile: --"), Frame1);
    auto* roomLayout = new QVBoxLayout(Frame1);
    roomLayout->addWidget(RoomArea, 1);
    auto* pointerLabels = new QHBoxLayout;
    pointerLabels->addWidget(LabelCoord, 1);
    pointerLabels->addWidget(LabelTileCode, 2);
    roomLayout->addLayout(pointerLabels);

    // Layer and tile options.
    LayerFrame = new QGroupBox(QStringLiteral(" Layer"), this);
    LayerScroll = new QScrollBar(Qt::Horizontal, LayerFrame);
    LayerScroll->setRange(0, RoomLayers - 1);
    LayerScroll->setPageStep(1);
    LayerScroll->setValue(0);
    LayerNumCtrl = new QLineEdit(QStringLiteral("0"), LayerFrame);
    LayerNumCtrl->setToolTip(QStringLiteral("Selects current layer heigth"));
    // Only digits can be typed; numbers above 3 are refused when they are complete.
    LayerNumCtrl->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), LayerNumCtrl));
    LayerNumCtrl->setMaximumWidth(60);
    LayerFrame->setMinimumWidth(150);
    auto* layerLayout = new QVBoxLayout(LayerFrame);
    layerLayout->addWidget(LayerScroll);
    layerLayout->addWidget(LayerNumCtrl);
    layerLayout->addStretch();

    TileOptionsFrame = new QGroupBox(QStringLiteral("Tile Options"), this);
    Special = MakeCheckBox("Set Block as Special", "Sets the SPECIAL flag for the currently selected tile",
                           TileOptionsFrame);
    Inverted = MakeCheckBox("Mirror Block",
                            "Sets the INVERT flag for the currently selected tile, so it is drawn mirrored",
                            TileOptionsFrame);
    ArrangeTilesCheck = MakeCheckBox("Arrange Tiles", nullptr, TileOptionsFrame);
    auto* optionsLayout = new QVBoxLayout(TileOptionsFrame);
    optionsLayout->addWidget(Special);
    optionsLayout->addWidget(Inverted);
    optionsLayout->addWidget(ArrangeTilesCheck);

    // Tile list and previews, and the unused page of characters.
    TabTiles = new QTabWidget(this);
    ListaTiles = new QListWidget;
    ListaTiles->setToolTip(QStringLiteral("List of currently available tiles"));
    Graphic = MakePreviewBox(nullptr, QStringLiteral("Shows currently selected tile picture"));
    Mask = MakePreviewBox(nullptr, QStringLiteral("Shows currently selected tile mask"));
    TabTiles->addTab(MakeListPage(ListaTiles, Graphic, Mask), QStringLiteral("Tile set"));
    ListNPCs = new QListWidget;
    GraphNPC = MakePreviewBox(nullptr, QString());
    MaskNPC = MakePreviewBox(nullptr, QString());
    TabTiles->addTab(MakeListPage(ListNPCs, GraphNPC, MaskNPC), QStringLiteral("Chars"));

    // Room type: the two line inks and the name.
    RoomTypeFrame = new QGroupBox(QStringLiteral("Room Type"), this);
    RoomColorCtrl = MakeInkBox("Sets the ink color for even lines", RoomTypeFrame);
    RoomSizeCtrl = MakeInkBox("Sets the ink color for odd lines", RoomTypeFrame);
    RoomNameText = new QLineEdit(QString::fromLatin1(NewRoomName), RoomTypeFrame);
    RoomNameText->setToolTip(QStringLiteral("The name of this room"));
    RoomNameText->setValidator(new RoomNameValidator(RoomNameText));
    auto* typeLayout = new QVBoxLayout(RoomTypeFrame);
    typeLayout->addWidget(RoomColorCtrl);
    typeLayout->addWidget(RoomSizeCtrl);
    typeLayout->addWidget(RoomNameText);

    DisplayFrame = new QGroupBox(QStringLiteral("Display Options"), this);
    GridOnCtrl = MakeCheckBox("Show Grid", "Shows isometric grid", DisplayFrame);
    ShowEmptySpCtrl = MakeCheckBox(
        "Show Invisible Blocks",
        "Shows blocks with tile code 0 which have been marked as SPECIAL (so they are not walkable)",
        DisplayFrame);
    Showwalkability = MakeCheckBox("Show non-walkable areas", "Shows isometric grid", DisplayFrame);
    GridOnCtrl->setChecked(true);
    auto* displayLayout = new QVBoxLayout(DisplayFrame);
    displayLayout->addWidget(GridOnCtrl);
    displayLayout->addWidget(ShowEmptySpCtrl);
    displayLayout->addWidget(Showwalkability);

    // World map.
    WorldMapFrame = new QGroupBox(QStringLiteral("World Map"), this);
    WorldMapCtrl = new WorldMapGrid(WorldMapFrame);
    WorldMapCtrl->setToolTip(QStringLiteral("Map of the World"));
    WorldMapCtrl->setShowGrid(true);
    const int frame = 2 * WorldMapCtrl->frameWidth();
    WorldMapCtrl->setFixedSize(WorldMapSide * WorldMapCellSize + frame,
                               WorldMapSide * WorldMapCellSize + frame);
    // Every column and row gets an equal share of the grid, so that all 256 rooms are visible at once.
    const int inner = WorldMapCtrl->width() - frame;
    WorldMapCtrl->horizontalHeader()->setMinimumSectionSize(1);
    WorldMapCtrl->verticalHeader()->setMinimumSectionSize(1);
    for (int i = 0; i < WorldMapSide; ++i) {
        WorldMapCtrl->setColumnWidth(i, inner / WorldMapSide);
        WorldMapCtrl->setRowHeight(i, inner / WorldMapSide);
    }
    WorldMapCtrl->setCurrentCell(0, 0);
    LabelRoom = new QLabel(QStringLiteral("Room number: 0"), WorldMapFrame);
    auto* mapLayout = new QVBoxLayout(WorldMapFrame);
    mapLayout->addWidget(WorldMapCtrl, 0, Qt::AlignHCenter);
    mapLayout->addWidget(LabelRoom);

    LoadWorldBtn = MakeButton("Load World...", "Loads a world from a file", this);
    SaveWorldBtn = MakeButton("Save World", "Saves your work", this);
    SaveAsBtn = MakeButton("Save World As...", "Saves your work with a different name", this);
    ChangeTiles = MakeButton("Change tileset...", nullptr, this);
    ReloadTilesBtn = MakeButton("Reload Tileset", nullptr, this);
    GenerateMap = MakeButton("Generate Map...", "Loads a world from a file", this);
    TileUsage = MakeButton("Save Tile Usage", nullptr, this);
    RecentWorldsBtn = MakeButton("Recent Worlds", "Loads one of the worlds opened or saved lately", this);
    RecentWorldsMenu = new QMenu(RecentWorldsBtn);
    RecentWorldsBtn->setMenu(RecentWorldsMenu);
    // The editor always holds a world (an empty one at start), so it can always be saved under a name;
    // "Save World" needs the name.
    SaveWorldBtn->setEnabled(false);
    auto* buttons = new QGridLayout;
    buttons->addWidget(LoadWorldBtn, 0, 0);
    buttons->addWidget(SaveWorldBtn, 0, 1);
    buttons->addWidget(SaveAsBtn, 1, 0);
    buttons->addWidget(GenerateMap, 1, 1);
    buttons->addWidget(ChangeTiles, 2, 0);
    buttons->addWidget(ReloadTilesBtn, 2, 1);
    buttons->addWidget(TileUsage, 3, 0);
    buttons->addWidget(RecentWorldsBtn, 3, 1);

    // Three columns: the room with its layer and flags, the tiles with the room's look, the world.
    auto* left = new QVBoxLayout;
    left->addWidget(Frame1, 1); // the room view takes what the window grows by
    auto* leftBottom = new QHBoxLayout;
    leftBottom->addWidget(LayerFrame);
    leftBottom->addWidget(TileOptionsFrame, 1);
    left->addLayout(leftBottom);
    auto* middle = new QVBoxLayout;
    middle->addWidget(TabTiles, 1);
    middle->addWidget(RoomTypeFrame);
    middle->addWidget(DisplayFrame);
    auto* right = new QVBoxLayout;
    right->addWidget(WorldMapFrame);
    right->addLayout(buttons);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle, 1);
    columns->addLayout(right);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusFile = new QLabel(StatusBar);
    StatusRoom = new QLabel(StatusBar);
    StatusCell = new QLabel(StatusBar);
    StatusTile = new QLabel(StatusBar);
    // Messages take the left; the fields stay on the right, each as wide as its longest usual text.
    StatusFile->setMinimumWidth(200);
    StatusRoom->setMinimumWidth(200);
    StatusCell->setMinimumWidth(130);
    StatusTile->setMinimumWidth(200);
    for (QLabel* field : {StatusFile, StatusRoom, StatusCell, StatusTile})
        StatusBar->addPermanentWidget(field);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(columns, 1);
    whole->addWidget(StatusBar);
    setAcceptDrops(true);

    History = new QUndoStack(this);
    UndoAction = new QAction(QStringLiteral("Undo"), this);
    UndoAction->setShortcuts(QKeySequence::Undo);
    RedoAction = new QAction(QStringLiteral("Redo"), this);
    RedoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    LoadAction = new QAction(QStringLiteral("Load World..."), this);
    LoadAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAsAction = new QAction(QStringLiteral("Save World As..."), this);
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ZoomInAction = new QAction(QStringLiteral("Zoom in"), this);
    ZoomInAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = new QAction(QStringLiteral("Zoom out"), this);
    ZoomOutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ZoomFitAction = new QAction(QStringLiteral("Fit the room to the window"), this);
    ZoomFitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    for (QAction* action :
         {UndoAction, RedoAction, LoadAction, SaveAsAction, ZoomInAction, ZoomOutAction, ZoomFitAction})
        addAction(action);
}

void Form1::ConnectControls() {
    for (QObject* watched : {static_cast<QObject*>(RoomPic), static_cast<QObject*>(ListaTiles),
                             static_cast<QObject*>(RoomNameText), static_cast<QObject*>(LayerNumCtrl)})
        watched->installEventFilter(this);

    connect(LayerScroll, &QScrollBar::valueChanged, this,
            [this](int value) { LayerNumCtrl->setText(QString::number(value)); });
    connect(LayerNumCtrl, &QLineEdit::textChanged, this, [this] { LayerTextChanged(); });
    connect(ArrangeTilesCheck, &QCheckBox::toggled, this, [this](bool ticked) {
        Editor.PlaceMode = !ticked;
        ListaTiles->setEnabled(!ticked);
        ShowTileStatus();
    });
    for (QCheckBox* flag : {Special, Inverted})
        connect(flag, &QCheckBox::toggled, this, [this] { ShowTileStatus(); });
    connect(GridOnCtrl, &QCheckBox::toggled, this, [this](bool ticked) {
        Editor.GridOn = ticked;
        RefreshRoom();
    });
    connect(ShowEmptySpCtrl, &QCheckBox::toggled, this, [this](bool ticked) {
        Editor.ShowEmptySpecial = ticked;
        RefreshRoom();
    });
    connect(Showwalkability, &QCheckBox::toggled, this, [this](bool ticked) {
        Editor.Showwalkability = ticked;
        RefreshRoom();
    });
    // Only the user's choice counts: showing a loaded room's inks neither redraws nor modifies the world.
    connect(RoomColorCtrl, &QComboBox::activated, this, [this](int index) { InkChosen(true, index); });
    connect(RoomSizeCtrl, &QComboBox::activated, this, [this](int index) { InkChosen(false, index); });
    // The stored name follows what the user types; showing a name does not rename the room.
    connect(RoomNameText, &QLineEdit::textEdited, this,
            [this](const QString& text) { RoomNameEdited(text); });
    connect(ListaTiles, &QListWidget::currentRowChanged, this, [this](int row) { TileChosen(row); });

    connect(WorldMapCtrl, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { SelectionChanged(row, column); });
    connect(WorldMapCtrl, &QTableWidget::cellDoubleClicked, this, [this] { CreateCurrentRoom(); });
    connect(WorldMapCtrl, &WorldMapGrid::DeletePressed, this, [this] { DeleteCurrentRoom(); });
    connect(WorldMapCtrl, &WorldMapGrid::RoomDragStarted, this,
            [this](Qt::KeyboardModifiers modifiers) { RoomDragStarted(modifiers); });
    connect(WorldMapCtrl, &WorldMapGrid::RoomDropped, this,
            [this](int row, int column) { RoomDropped(row, column); });
    connect(WorldMapCtrl, &WorldMapGrid::FocusLost, this,
            [this] { WorldMapCtrl->PaintCell(Editor.CurrentRoom, CurrentRoomMarkColour); });

    connect(LoadWorldBtn, &QPushButton::clicked, this, [this] { LoadWorldCommand(); });
    connect(SaveWorldBtn, &QPushButton::clicked, this, [this] { SaveWorldCommand(); });
    connect(SaveAsBtn, &QPushButton::clicked, this, [this] { SaveAsCommand(); });
    connect(ChangeTiles, &QPushButton::clicked, this, [this] { ChangeTilesCommand(); });
    connect(ReloadTilesBtn, &QPushButton::clicked, this, [this] { ReloadTilesCommand(); });
    connect(GenerateMap, &QPushButton::clicked, this, [this] { GenerateMapCommand(); });
    connect(TileUsage, &QPushButton::clicked, this, [this] { TileUsageCommand(); });
    connect(RecentWorldsMenu, &QMenu::aboutToShow, this, [this] { FillRecentWorldsMenu(); });
    connect(RoomPic, &RoomView::ScaleChanged, this, [this](int scale) { ViewScaleChanged(scale); });

    connect(UndoAction, &QAction::triggered, this, [this] { UndoChange(); });
    connect(RedoAction, &QAction::triggered, this, [this] { RedoChange(); });
    connect(LoadAction, &QAction::triggered, this, [this] { LoadWorldCommand(); });
    connect(SaveAsAction, &QAction::triggered, this, [this] { SaveAsCommand(); });
    connect(ZoomInAction, &QAction::triggered, this, [this] { RoomArea->ZoomBy(1); });
    connect(ZoomOutAction, &QAction::triggered, this, [this] { RoomArea->ZoomBy(-1); });
    connect(ZoomFitAction, &QAction::triggered, this, [this] { RoomArea->Fit(); });
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    StartUp();
}

void Form1::StartUp() {
    LoadGrid(prompts_);
    // The full path, so that "Reload Tileset" reads the program's own tile set wherever it was started.
    Editor.Tilesetfilename = ProgramFilePath(DefaultTileSetName);
    LoadTileSet(Editor.Tilesetfilename, prompts_);
    FillTileList();
    for (QComboBox* box : {RoomColorCtrl, RoomSizeCtrl}) {
        box->clear();
        for (const char* name : InkNames) box->addItem(QString::fromLatin1(name));
    }
    LoadRoomToEditor(0);
    ShowInks();
    RefreshRoom();
    FillRecentWorldsMenu();
    ShowFileStatus();
    ShowCellStatus();
    ShowTileStatus();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RoomPic) {
        switch (event->type()) {
        case QEvent::MouseMove:
            RoomViewMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: { // every click acts, however fast it follows the last
            const auto* mouse = static_cast<QMouseEvent*>(event);
            RoomViewMousePress(mouse->position().toPoint(), mouse->button(), mouse->modifiers());
            return true;
        }
        case QEvent::MouseButtonRelease:
            RoomViewMouseRelease(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::ShortcutOverride: {
            // Over the floor of an existing room Ctrl+M and Ctrl+S, with any other modifiers, act on the
            // cell; the window's own shortcuts (Ctrl+Shift+S) wait until the pointer is elsewhere.
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & Qt::ControlModifier) &&
                (key->key() == Qt::Key_M || key->key() == Qt::Key_S) && Rooms[Editor.CurrentRoom].Used &&
                PointerOverGrid()) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            if (!(wheel->modifiers() & Qt::ControlModifier) || wheel->angleDelta().y() == 0) break;
            RoomArea->ZoomBy(wheel->angleDelta().y() > 0 ? 1 : -1);
            return true;
        }
        case QEvent::KeyPress: return RoomViewKeyPress(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut: RoomPic->unsetCursor(); break;
        case QEvent::Leave: StatusCell->setText(QStringLiteral("No cell")); break;
        default: break;
        }
    } else if (watched == ListaTiles) {
        if (event->type() == QEvent::FocusIn) Editor.TileListHasFocus = true;
        if (event->type() == QEvent::FocusOut) Editor.TileListHasFocus = false;
    } else if (watched == RoomNameText || watched == LayerNumCtrl) {
        // Undo and redo act on the world everywhere, also in the text boxes.
        if (event->type() == QEvent::ShortcutOverride && IsUndoKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Room view

void Form1::MapPointer(QPoint position) {
    const PointerCell cell = PointerToCell(position.x(), position.y(), RoomPic->Scale());
    Editor.CursorTileX = static_cast<std::int16_t>(cell.X);
    Editor.CursorTileY = static_cast<std::int16_t>(cell.Y);
}

bool Form1::PointerOverGrid() const {
    return CellOnFloor(Editor.CursorTileX, Editor.CursorTileY);
}

int Form1::CurrentLayer() const {
    const std::optional<int> number = LayerBoxNumber(LayerNumCtrl->text());
    return number && *number < RoomLayers ? *number : 0;
}

std::uint8_t& Form1::CellUnderPointer() {
    return EditCells[CellIndex(Editor.CursorTileX, Editor.CursorTileY, CurrentLayer())];
}

void Form1::RoomViewMouseMove(QPoint position) {
    if (!Rooms[Editor.CurrentRoom].Used) return;
    MapPointer(position);
    const bool over = PointerOverGrid();
    if (Editor.Dragging && over)
        RoomPic->setCursor(CellUnderPointer() != 0 ? Qt::ForbiddenCursor : Qt::CrossCursor);
    ShowCellStatus();
    if (!over) {
        LabelCoord->setText(QStringLiteral("Outside map"));
        LabelTileCode->setText(QStringLiteral("Tile: --"));
        ImgTileSel->hide();
        ImgTileShadow->hide();
        Editor.CursorMarkX = 0;
        Editor.CursorMarkY = 0;
        return;
    }
    ShowCellLabels();

    const MarkPosition mark = CellMarkPosition(Editor.CursorTileX, Editor.CursorTileY);
    if (mark.X == Editor.CursorMarkX && mark.Y == Editor.CursorMarkY) return;
    Editor.CursorMarkX = static_cast<std::uint8_t>(mark.X);
    Editor.CursorMarkY = static_cast<std::uint8_t>(mark.Y);
    PlaceMarkers();
    ImgTileSel->show();
    ImgTileSel->raise();
    if (!Editor.TileListHasFocus) RoomPic->setFocus();
}

// The markers at the stored marker position and the current layer, at the view's scale.
void Form1::PlaceMarkers() {
    const int scale = RoomPic->Scale();
    const int layer = CurrentLayer();
    ImgTileSel->move(Editor.CursorMarkX * scale, (Editor.CursorMarkY - LayerLift * layer) * scale);
    if (layer == 0) {
        ImgTileShadow->hide();
    } else {
        ImgTileShadow->move(Editor.CursorMarkX * scale, Editor.CursorMarkY * scale);
        ImgTileShadow->show();
    }
}

void Form1::ViewScaleChanged(int scale) {
    ImgTileSel->setPixmap(SelectionMarkerPicture(scale));
    ImgTileSel->setFixedSize(MarkerWidth * scale, MarkerHeight * scale);
    ImgTileShadow->setPixmap(FloorMarkerPicture(scale));
    ImgTileShadow->setFixedSize(MarkerWidth * scale, MarkerHeight * scale);
    LabelNoRoom->move((RoomPic->width() - LabelNoRoom->width()) / 2,
                      (RoomPic->height() - LabelNoRoom->height()) / 2);
    if (ImgTileSel->isVisible()) PlaceMarkers();
}

void Form1::ShowCellLabels() {
    LabelCoord->setText(QStringLiteral("Tile (x,y,z): (%1,%2,%3)")
                            .arg(Editor.CursorTileX)
                            .arg(Editor.CursorTileY)
                            .arg(LayerNumCtrl->text()));
    const std::uint8_t t = CellUnderPointer();
    const unsigned code = t & CellCodeMask;
    QString tile = QStringLiteral("Tile: ") +
                   (code < Tiles.ListaTiles.size() ? FromEditorText(Tiles.ListaTiles[code]) : QString()) +
                   QStringLiteral(", code: ") + QString::number(code);
    if (t & CellInvert) tile += QStringLiteral(" <M>");
    if (t & CellSpecial) tile += QStringLiteral(" <S>");
    LabelTileCode->setText(tile);
}

void Form1::RoomViewMousePress(QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!Rooms[Editor.CurrentRoom].Used) return;
    MapPointer(position);
    const bool over = PointerOverGrid();
    if (Editor.PlaceMode) {
        const WorldSnapshot before = BeginChange({Editor.CurrentRoom});
        const bool placing = button == Qt::LeftButton;
        if (over) {
            std::uint8_t value = 0;
            if (placing) {
                value = static_cast<std::uint8_t>(Editor.SelectedTile);
                if (Inverted->isChecked()) value |= CellInvert;
                if (Special->isChecked()) value |= CellSpecial;
            }
            CellUnderPointer() = value;
            ShowCellLabels(); // the label tells what the cell now holds
        }
        RefreshRoom();
        SetModified(true);
        CommitChange(before, placing ? QStringLiteral("Place tile") : QStringLiteral("Erase tile"));
        return;
    }
    if (button != Qt::LeftButton || !over) return;
    Editor.DragSourceX = Editor.CursorTileX;
    Editor.DragSourceY = Editor.CursorTileY;
    Editor.DragSourceLayer = static_cast<std::int16_t>(CurrentLayer());
    if (CellUnderPointer() == 0) return;
    Editor.Dragging = true;
    Editor.CopyOnDrop = modifiers == Qt::ControlModifier;
    RoomPic->setCursor(Qt::CrossCursor);
}

void Form1::RoomViewMouseRelease(QPoint position) {
    if (!Editor.Dragging) return;
    MapPointer(position);
    if (!PointerOverGrid()) {
        RoomPic->unsetCursor();
        Editor.Dragging = false;
        return;
    }
    const WorldSnapshot before = BeginChange({Editor.CurrentRoom});
    std::uint8_t& source =
        EditCells[CellIndex(Editor.DragSourceX, Editor.DragSourceY, Editor.DragSourceLayer)];
    std::uint8_t& destination = CellUnderPointer();
    if (&destination != &source && destination == 0) {
        destination = source;
        if (!Editor.CopyOnDrop) source = 0;
    }
    Editor.Dragging = false;
    SetModified(true);
    RefreshRoom();
    ShowCellLabels();
    RoomPic->unsetCursor();
    CommitChange(before, Editor.CopyOnDrop ? QStringLiteral("Copy block") : QStringLiteral("Move block"));
}

bool Form1::RoomViewKeyPress(QKeyEvent* event) {
    if (!PointerOverGrid()) return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_M || event->key() == Qt::Key_S)) {
        // The pointer position is left from a room that existed: in one that does not, nothing is edited.
        if (!Rooms[Editor.CurrentRoom].Used) return true;
        const bool mirror = event->key() == Qt::Key_M;
        const WorldSnapshot before = BeginChange({Editor.CurrentRoom});
        CellUnderPointer() ^= mirror ? CellInvert : CellSpecial;
        RefreshRoom();
        ShowCellLabels();
        SetModified(true);
        CommitChange(before, mirror ? QStringLiteral("Toggle mirror") : QStringLiteral("Toggle special"));
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        WorldMapCtrl->setFocus();
        QKeyEvent step(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(WorldMapCtrl, &step);
        RoomPic->setFocus();
        return true;
    }
    default: return false;
    }
}

void Form1::LayerTextChanged() {
    const std::optional<int> number = LayerBoxNumber(LayerNumCtrl->text());
    if (number && *number > RoomLayers - 1) {
        prompts_.Tell(InvalidLayerText, Icon::None);
        LayerNumCtrl->setText(QStringLiteral("0"));
    }
    LayerScroll->setValue(CurrentLayer());
}

void Form1::InkChosen(bool evenLines, int index) {
    if (index < 0) return;
    const WorldSnapshot before = BeginChange({Editor.CurrentRoom});
    (evenLines ? Editor.CurrentRoomColor : Editor.CurrentRoomSize) = static_cast<std::uint8_t>(index);
    RefreshRoom();
    SetModified(true);
    CommitChange(before, QStringLiteral("Change ink"));
}

void Form1::RoomNameEdited(const QString& text) {
    // Typed, pasted or dropped: a name that changed is a change of the world; keys that move the
    // cursor change nothing.
    Room& room = Rooms[Editor.CurrentRoom];
    const std::string name = ToEditorText(text);
    if (!room.Used || name == room.Name) return;
    const WorldSnapshot before = BeginChange({Editor.CurrentRoom});
    room.Name = name;
    SetModified(true);
    ShowRoomStatus();
    CommitChange(before, QStringLiteral("Rename room"), NameEditMerge);
}

void Form1::ShowInks() {
    // Inks beyond the palette (possible in a world file) match no entry of the lists.
    RoomColorCtrl->setCurrentIndex(Editor.CurrentRoomColor < InkNames.size() ? Editor.CurrentRoomColor : -1);
    RoomSizeCtrl->setCurrentIndex(Editor.CurrentRoomSize < InkNames.size() ? Editor.CurrentRoomSize : -1);
}

void Form1::ShowRoomLabels() {
    const Room& room = Rooms[Editor.CurrentRoom];
    if (room.Used) {
        LabelNoRoom->hide();
        const QString name = room.Name.empty() ? QString::fromLatin1(NewRoomName) : FromEditorText(room.Name);
        if (RoomNameText->text() != name) RoomNameText->setText(name);
        RoomNameText->setEnabled(true);
    } else {
        LabelNoRoom->show();
        LabelNoRoom->raise();
        RoomNameText->setEnabled(false);
    }
}

void Form1::RefreshRoom() {
    RenderRoom();
    RoomPic->update();
    ShowRoomLabels();
    ShowRoomStatus();
    ShowFileStatus();
    if (iconInks_ != Editor.CurrentRoomColor * 256 + Editor.CurrentRoomSize) RefreshTileIcons();
}

void Form1::SetModified(bool modified) {
    Editor.Modified = modified;
    ShowFileStatus();
}

// ---- Status bar

void Form1::ShowFileStatus() {
    QString text =
        Editor.Worldfilename.empty() ? QStringLiteral("New world") : FileNameOf(Editor.Worldfilename);
    if (Editor.Modified) text += QStringLiteral(" *");
    StatusFile->setText(text);
    StatusFile->setToolTip(Editor.Worldfilename.empty()
                               ? QStringLiteral("Not saved yet")
                               : QFile::decodeName(Editor.Worldfilename.c_str()) +
                                     (Editor.Modified ? QStringLiteral(" (unsaved changes)") : QString()));
}

void Form1::ShowRoomStatus() {
    const Room& room = Rooms[Editor.CurrentRoom];
    QString text = QStringLiteral("Room %1: ").arg(Editor.CurrentRoom);
    if (!room.Used)
        text += QStringLiteral("not created");
    else
        text += room.Name.empty() ? QString::fromLatin1(NewRoomName) : FromEditorText(room.Name);
    StatusRoom->setText(text);
}

void Form1::ShowCellStatus() {
    if (!Rooms[Editor.CurrentRoom].Used || !PointerOverGrid())
        StatusCell->setText(QStringLiteral("No cell"));
    else
        StatusCell->setText(QStringLiteral("Cell %1,%2 layer %3")
                                .arg(Editor.CursorTileX)
                                .arg(Editor.CursorTileY)
                                .arg(CurrentLayer()));
}

void Form1::ShowTileStatus() {
    if (!Editor.PlaceMode) {
        StatusTile->setText(QStringLiteral("Arranging tiles"));
        return;
    }
    const auto code = static_cast<std::size_t>(Editor.SelectedTile);
    QString text = QStringLiteral("Tile: ") +
                   (code < Tiles.ListaTiles.size() ? FromEditorText(Tiles.ListaTiles[code]) : QString());
    if (Inverted->isChecked()) text += QStringLiteral(", mirrored");
    if (Special->isChecked()) text += QStringLiteral(", special");
    StatusTile->setText(text);
}

void Form1::ShowMessage(const QString& text) {
    StatusBar->showMessage(text, MessageTime);
}

// ---- Tile list

void Form1::FillTileList() {
    const int chosen = Editor.SelectedTile;
    ListaTiles->clear();
    for (std::size_t code = 0; code < Tiles.ListaTiles.size(); ++code) {
        auto* item = new QListWidgetItem(FromEditorText(Tiles.ListaTiles[code]), ListaTiles);
        if (code >= TileCodes) {
            // A cell holds six bits of tile code: tiles beyond code 63 cannot be placed.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            item->setToolTip(QStringLiteral("Tile codes end at 63: this tile cannot be placed"));
        }
    }
    Editor.SelectedTile = 0;
    if (chosen > 0 && chosen < ListaTiles->count() && chosen < TileCodes)
        ListaTiles->setCurrentRow(chosen);
    else
        ListaTiles->setCurrentRow(0);
    RefreshTileIcons();
    ShowTileStatus();
}

void Form1::RefreshTileIcons() {
    // One box for every tile, as large as the largest picture up to IconLimit, so the names line up and
    // the floors stand on one line; even in height so each row takes the ink it takes in the room.
    int width = 1, height = 2;
    for (const QImage& picture : Tiles.Tilepics) {
        width = std::max(width, std::min(picture.width(), IconLimit));
        height = std::max(height, std::min(picture.height(), IconLimit));
    }
    height += height % 2;
    ListaTiles->setIconSize(QSize(width, height));
    ListNPCs->setIconSize(QSize(width, height));
    for (int row = 0; row < ListaTiles->count(); ++row)
        ListaTiles->item(row)->setIcon(
            QIcon(QPixmap::fromImage(TilePicture(static_cast<unsigned>(row), width, height))));
    iconInks_ = Editor.CurrentRoomColor * 256 + Editor.CurrentRoomSize;
}

void Form1::TileChosen(int row) {
    if (row < 0 || row >= TileCodes) return;
    Editor.SelectedTile = static_cast<std::int16_t>(row);
    ShowTileStatus();
    if (row == 0) return;
    const std::size_t slot = static_cast<std::size_t>(row);
    Graphic->setPixmap(PreviewPixmap(slot < Tiles.Tilepics.size() ? Tiles.Tilepics[slot] : QImage()));
    Mask->setPixmap(PreviewPixmap(MaskPreview(slot)));
}

// ---- World map

void Form1::PaintRoomCell(int room) {
    WorldMapCtrl->PaintCell(room, Rooms[room].Used ? RoomExistsColour : NoRoomColour);
}

void Form1::PaintAllRoomCells() {
    for (int room = 0; room < RoomCount; ++room) PaintRoomCell(room);
}

void Form1::SelectionChanged(int row, int column) {
    if (row < 0 || column < 0) return;
    StoreEditorRoom(Editor.CurrentRoom);
    PaintRoomCell(Editor.CurrentRoom);
    Editor.CurrentRoom = static_cast<std::uint8_t>(WorldMapSide * row + column);
    ShowCurrentRoom();
}

void Form1::ShowCurrentRoom() {
    const QString number = QString::number(Editor.CurrentRoom);
    LabelRoom->setText(QStringLiteral("Room number: ") + number);
    Frame1->setTitle(QStringLiteral("Map of room number: ") + number);
    if (!Rooms[Editor.CurrentRoom].Used) RoomNameText->setText(QString::fromLatin1(NewRoomName));
    LoadRoomToEditor(Editor.CurrentRoom);
    ShowInks();
    RefreshRoom(); // also shows or hides the not-created label and the room's name
}

void Form1::CreateCurrentRoom() {
    const std::uint8_t room = Editor.CurrentRoom;
    const WorldSnapshot before = BeginChange({room});
    CreateRoom(room);
    WorldMapCtrl->PaintCell(room, RoomExistsColour);
    Rooms[room].Name = NewRoomName;
    ShowInks();
    SetModified(true);
    RefreshRoom(); // the inks went back to white; the name box is enabled and the label hidden
    CommitChange(before, QStringLiteral("Create room"));
}

void Form1::DeleteCurrentRoom() {
    const std::uint8_t room = Editor.CurrentRoom;
    if (!Rooms[room].Used) return;
    if (!AskYesNo(prompts_, "Room will be deleted. Continue?")) return;
    const WorldSnapshot before = BeginChange({room});
    DeleteRoom(room);
    WorldMapCtrl->PaintCell(room, NoRoomColour);
    SetModified(true);
    SelectionChanged(WorldMapCtrl->currentRow(), WorldMapCtrl->currentColumn());
    CommitChange(before, QStringLiteral("Delete room"));
}

void Form1::RoomDragStarted(Qt::KeyboardModifiers modifiers) {
    Editor.CopyOnDrop = modifiers == Qt::ControlModifier;
}

void Form1::RoomDropped(int row, int column) {
    const std::uint8_t source = Editor.CurrentRoom;
    const auto destination = static_cast<std::uint8_t>(WorldMapSide * row + column);
    if (!Rooms[source].Used || destination == source) return;
    if (Rooms[destination].Used && prompts_.Ask("Destination Room is used. Overwrite?", Buttons::YesNo,
                                                Icon::None, "Warning") != Answer::Yes)
        return;
    const WorldSnapshot before = BeginChange({source, destination});
    const bool copying = Editor.CopyOnDrop;
    StoreEditorRoom(source);
    CopyRoom(source, destination);
    if (!copying) DeleteRoom(source);
    WorldMapCtrl->setCurrentCell(row, column); // runs the selection change: destination becomes current
    WorldMapCtrl->PaintCell(destination, RoomExistsColour);
    SetModified(true);
    CommitChange(before, copying ? QStringLiteral("Copy room") : QStringLiteral("Move room"));
}

// ---- Commands

bool Form1::OfferSaveBeforeLoading() {
    // Loading replaces the world and clears the undo history, so unsaved work is offered a save
    // first, as quitting does.
    if (!Editor.Modified) return true;
    switch (prompts_.Ask(LoadQuestion, Buttons::YesNoCancel, Icon::None, {})) {
    case Answer::Yes: return SaveWorldCommand();
    case Answer::No: return true;
    default: return false;
    }
}

void Form1::LoadWorldCommand() {
    if (!OfferSaveBeforeLoading()) return;
    const std::optional<std::string> path = dialogs_.Choose(
        WorldFileRequest(FileDialogRequest::Mode::Open, QStringLiteral("Load World"), Editor.Worldfilename));
    if (path) LoadWorldFile(*path);
}

void Form1::LoadDroppedOrRecent(const std::string& path) {
    if (!OfferSaveBeforeLoading()) return;
    LoadWorldFile(path);
}

void Form1::LoadWorldFile(const std::string& path) {
    // A load that did not read the whole world (a bad header, a refused substitution, a file that cannot
    // be read or stops half-way) leaves the world in the editor and its file name as they were.
    const auto kept = std::make_unique<std::array<Room, RoomRecords>>(Rooms);
    const LoadResult result = LoadWorld(path, prompts_);
    if (!LoadCommandGoesOn(result.Outcome)) {
        Rooms = *kept;
        // The header and the substitution were already told or asked in the loader's own words.
        if (result.Outcome == LoadOutcome::CannotOpen || result.Outcome == LoadOutcome::Stopped) {
            std::string why = "The world " + VisibleText(path) + " could not be read";
            if (result.Line > 0) why += " (line " + std::to_string(result.Line) + ")";
            if (!result.Detail.empty()) why += ": " + result.Detail;
            prompts_.Tell(why + ". The world in the editor was kept.", Icon::Warning);
        }
        ShowMessage(FileNameOf(path) + QStringLiteral(" was not loaded; the world in the editor was kept"));
        return;
    }
    Editor.Worldfilename = path;
    unreadableLabels_ = result.UnreadableLabels;
    PaintAllRoomCells();
    LoadRoomToEditor(Editor.CurrentRoom);
    ShowInks();
    SetModified(false);
    UpdateSaveButtons();
    History->clear();
    RefreshRoom();
    RoomPic->setFocus();
    RememberWorld(path);
    int rooms = 0;
    for (int n = 0; n < RoomCount; ++n) rooms += Rooms[n].Used;
    ShowMessage(QStringLiteral("Loaded %1: %2 rooms").arg(FileNameOf(path)).arg(rooms));
    if (!unreadableLabels_.empty())
        prompts_.Tell("The room names in " + VisibleText(unreadableLabels_) + " could not be read (" +
                          result.LabelProblem +
                          "), so the rooms are shown without names. That file is kept as it is: this world "
                          "can be saved only under another name, with Save World As...",
                      Icon::Warning);
}

bool Form1::SaveWorldCommand() {
    // Without a file name yet (a world made from scratch), saving asks for one.
    if (Editor.Worldfilename.empty()) return SaveAsCommand();
    return SaveWorldTo(Editor.Worldfilename);
}

bool Form1::SaveAsCommand() {
    const std::optional<std::string> path = dialogs_.Choose(WorldFileRequest(
        FileDialogRequest::Mode::Save, QStringLiteral("Save World As"), Editor.Worldfilename));
    return path && SaveWorldTo(*path);
}

bool Form1::SaveWorldTo(const std::string& path) {
    if (!unreadableLabels_.empty()) {
        const std::string labels = FindFileIgnoringCase(LabelFilePath(path));
        if (labels == unreadableLabels_ || SameFile(labels, unreadableLabels_)) {
            prompts_.Tell("The room names in " + VisibleText(unreadableLabels_) +
                              " could not be read when the world was loaded; saving here would replace them "
                              "with blank names. Save the world under another name with Save World As...",
                          Icon::Warning);
            ShowMessage(FileNameOf(path) + QStringLiteral(" was not saved"));
            return false;
        }
    }
    StoreEditorRoom(Editor.CurrentRoom);
    if (!SaveWorld(path, prompts_)) { // told; the world stays modified under its old name
        ShowMessage(FileNameOf(path) + QStringLiteral(" was not saved"));
        return false;
    }
    Editor.Worldfilename = path;
    unreadableLabels_.clear(); // the names in the editor are now on disk under the new name
    SetModified(false);
    UpdateSaveButtons();
    History->setClean();
    RememberWorld(path);
    ShowMessage(QStringLiteral("Saved ") + FileNameOf(path));
    return true;
}

void Form1::UpdateSaveButtons() {
    SaveWorldBtn->setEnabled(!Editor.Worldfilename.empty());
}

QStringList RecentWorlds() {
    const QSettings settings(QStringLiteral("orvel"), QStringLiteral("editor"));
    return settings.value(QStringLiteral("RecentWorlds")).toStringList();
}

void Form1::RememberWorld(const std::string& path) {
    const QString absolute = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
    QStringList worlds = RecentWorlds();
    worlds.removeAll(absolute);
    worlds.prepend(absolute);
    while (worlds.size() > RecentWorldsKept) worlds.removeLast();
    QSettings settings(QStringLiteral("orvel"), QStringLiteral("editor"));
    settings.setValue(QStringLiteral("RecentWorlds"), worlds);
    // The menu is filled when it opens: an entry being chosen is not deleted under its own signal.
    RecentWorldsBtn->setEnabled(true);
}

void Form1::FillRecentWorldsMenu() {
    RecentWorldsMenu->clear();
    const QStringList worlds = RecentWorlds();
    for (const QString& world : worlds) {
        QAction* entry = RecentWorldsMenu->addAction(QFileInfo(world).fileName() + QStringLiteral("  (") +
                                                     QFileInfo(world).absolutePath() + QStringLiteral(")"));
        entry->setData(world);
        connect(entry, &QAction::triggered, this, [this, world] {
            if (!QFileInfo(world).isFile()) {
                QStringList remaining = RecentWorlds();
                remaining.removeAll(world);
                QSettings settings(QStringLiteral("orvel"), QStringLiteral("editor"));
                settings.setValue(QStringLiteral("RecentWorlds"), remaining);
                ShowMessage(QFileInfo(world).fileName() + QStringLiteral(" is no longer there"));
                return;
            }
            LoadDroppedOrRecent(QFile::encodeName(world).toStdString());
        });
    }
    RecentWorldsBtn->setEnabled(!worlds.isEmpty());
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    // Loaded once the drop is over: its questions must not hold up the program the file came from.
    const std::string path = QFile::encodeName(urls.front().toLocalFile()).toStdString();
    QTimer::singleShot(0, this, [this, path] { LoadDroppedOrRecent(path); });
}

void Form1::ChangeTilesCommand() {
    const std::optional<std::string> path = dialogs_.Choose(WorldFileRequest(
        FileDialogRequest::Mode::Open, QStringLiteral("Change tileset"), Editor.Tilesetfilename));
    if (!path) return;
    LoadTileSet(*path, prompts_);
    Editor.Tilesetfilename = *path;
    FillTileList();
    ClearHistory();
    RefreshRoom();
}

void Form1::ReloadTilesCommand() {
    if (Editor.Tilesetfilename.empty()) return;
    std::array<bool, RoomCount> usedBefore{};
    for (int room = 0; room < RoomCount; ++room) usedBefore[room] = Rooms[room].Used;
    if (!ReloadTileSet(Editor.Tilesetfilename, prompts_)) return;
    FillTileList();
    ClearHistory();
    // A refused substitution empties the world: the map must not go on showing rooms that are gone.
    bool usedChanged = false;
    for (int room = 0; room < RoomCount; ++room)
        usedChanged = usedChanged || usedBefore[room] != Rooms[room].Used;
    if (usedChanged) PaintAllRoomCells();
    ShowInks();
    RefreshRoom();
}

void Form1::GenerateMapCommand() {
    FileDialogRequest request;
    request.DialogMode = FileDialogRequest::Mode::Save;
    request.Title = QStringLiteral("Generate Map");
    request.StartFile = "map.bmp";
    request.Filters = {QStringLiteral("Bitmap files (*.bmp)")};
    request.SelectedFilter = request.Filters.front();
    const std::optional<std::string> path = dialogs_.Choose(request);
    if (!path) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BusyPrompts busy(prompts_);
    const bool written = ::GenerateMap(*path, busy);
    QApplication::restoreOverrideCursor();
    RefreshRoom();
    ShowMessage(written ? QStringLiteral("Map written to ") + FileNameOf(*path)
                        : QStringLiteral("The map was not written"));
}

void Form1::TileUsageCommand() {
    const bool written = WriteTileUsage(TileUsageFileName, prompts_);
    ShowMessage(written ? QStringLiteral("Tile usage written to ") + QString::fromLatin1(TileUsageFileName)
                        : QStringLiteral("The tile usage was not written"));
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!Editor.Modified) {
        event->accept();
        return;
    }
    switch (prompts_.Ask("World has been modified. Save before quitting?", Buttons::YesNoCancel, Icon::None,
                         {})) {
    case Answer::Yes:
        // A save that did not happen (dialog cancelled, disk full) keeps the window and the work.
        if (SaveWorldCommand())
            event->accept();
        else
            event->ignore();
        break;
    case Answer::No: event->accept(); break;
    default: event->ignore(); break;
    }
}

// ---- History

WorldSnapshot Form1::BeginChange(const std::vector<std::uint8_t>& rooms) const {
    return CaptureRooms(rooms);
}

void Form1::CommitChange(const WorldSnapshot& before, const QString& text, int mergeKind) {
    std::vector<std::uint8_t> rooms;
    for (const auto& entry : before.Rooms) rooms.push_back(entry.first);
    WorldSnapshot after = CaptureRooms(rooms);
    if (SameRooms(before, after)) return;
    History->push(new WorldChange(
        text, before, std::move(after), [this](const WorldSnapshot& snapshot) { RestoreSnapshot(snapshot); },
        mergeKind));
}

void Form1::RestoreSnapshot(const WorldSnapshot& snapshot) {
    StoreEditorRoom(Editor.CurrentRoom);
    for (const auto& [room, record] : snapshot.Rooms) {
        Rooms[room] = record;
        PaintRoomCell(room);
    }
    // The edit buffer follows the restored records before the map may store it into the room it leaves.
    LoadRoomToEditor(Editor.CurrentRoom);
    if (snapshot.CurrentRoom != Editor.CurrentRoom)
        WorldMapCtrl->setCurrentCell(snapshot.CurrentRoom / WorldMapSide,
                                     snapshot.CurrentRoom % WorldMapSide);
    else
        ShowCurrentRoom();
}

void Form1::UndoChange() {
    // A drag in progress holds a picked-up cell or room; the history waits until it is dropped.
    if (Editor.Dragging || WorldMapCtrl->RoomDragging() || !History->canUndo()) return;
    History->undo();
    SetModified(!History->isClean());
}

void Form1::RedoChange() {
    if (Editor.Dragging || WorldMapCtrl->RoomDragging() || !History->canRedo()) return;
    History->redo();
    SetModified(!History->isClean());
}

void Form1::ClearHistory() {
    // Unsaved work stays unsaved: undoing later changes must not make the world look saved.
    const bool modified = Editor.Modified;
    History->clear();
    if (modified) History->resetClean();
}

// ---- Program entry

namespace {

QtMessageHandler PreviousMessageHandler = nullptr;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (PreviousMessageHandler) PreviousMessageHandler(type, context, message);
}

} // namespace

void QuietQtRuntimeFolderNotice() {
    QtMessageHandler previous = qInstallMessageHandler(FilterQtMessages);
    if (previous != FilterQtMessages) PreviousMessageHandler = previous;
}

int RunEditorWindow(int argc, char** argv, const std::string& world) {
    QuietQtRuntimeFolderNotice();
    QApplication app(argc, argv);
    MessageBoxPrompts prompts;
    QtFileDialogs dialogs;
    Form1 window(prompts, dialogs);
    prompts.SetParent(&window);
    dialogs.SetParent(&window);
    // Qt would start a window at two thirds of the screen at most; the whole layout fits a 1280 x 800 one.
    if (const QScreen* screen = window.screen())
        window.resize(window.sizeHint().boundedTo(screen->availableGeometry().size()));
    window.show();
    if (!world.empty()) window.LoadWorldFile(world);
    return app.exec();
}
