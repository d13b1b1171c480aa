#include "window/form1.h"

#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "window/file_commands.h"
#include "window/file_dialogs.h"
#include "window/message_box_prompts.h"
#include "window/room_editing.h"
#include "window/room_view.h"
#include "window/status_line.h"
#include "window/tile_list.h"
#include "window/world_history.h"
#include "window/world_map_editing.h"
#include "window/world_map_grid.h"
#include "world/file_access.h"
#include "world/prompts.h"
#include "world/world_funcs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int WorldMapCellSize = 21; // pixels per world-map cell, so the whole map fits beside the room
constexpr const char* NotCreatedText = "This Room Has Not  Been Created Yet";
constexpr const char* CharsHintText =
    "This page is for the game's characters (NPCs). The editor does not place characters yet, so the "
    "list stays empty.";

constexpr const char* KeysHelpText =
    "The room\n"
    "  Left click: place the chosen tile, with the ticked flags, on the current layer.\n"
    "  Right click: erase the block on the current layer.\n"
    "  With Arrange Tiles ticked: drag a block to move it; Ctrl+drag copies it.\n"
    "  Ctrl+M, Ctrl+S over the floor: toggle the mirror or special flag of the block under the pointer.\n"
    "  Arrow keys: step to the next room on the world map.\n"
    "  Ctrl+wheel, Ctrl++ and Ctrl+-: zoom; Ctrl+0: fit the room to the window.\n"
    "\n"
    "The world map\n"
    "  Click: edit that room. Double-click: create it. Delete: delete it.\n"
    "  Drag a room onto another cell: move it; Ctrl+drag copies it.\n"
    "\n"
    "Everywhere\n"
    "  Ctrl+N new world, Ctrl+O open, Ctrl+S save (with the pointer off the floor), Ctrl+Shift+S save as,\n"
    "  Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, Ctrl+G grid, Ctrl+Q quit.";

QLabel* MakePreviewBox(QWidget* parent, const QString& toolTip) {
    auto* box = new QLabel(parent);
    box->setFixedSize(TilePreviewSize, TilePreviewSize);
    box->setAlignment(Qt::AlignCenter);
    box->setFrameShape(QFrame::Box);
    box->setStyleSheet(QStringLiteral("background: black"));
    box->setToolTip(toolTip);
    return box;
}

// A tab page of the tile lists: the list, its entries with their pictures, over its "Picture" and "Mask"
// boxes; a hint above the list when given.
QWidget* MakeListPage(QListWidget* list, QLabel* picture, QLabel* mask, QLabel* hint = nullptr) {
    list->setIconSize(QSize(24, 36));
    list->setSpacing(1);
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    int row = 0;
    if (hint) layout->addWidget(hint, row++, 0, 1, 2);
    layout->addWidget(list, row++, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Picture"), page), row, 0);
    layout->addWidget(new QLabel(QStringLiteral("Mask"), page), row++, 1);
    layout->addWidget(picture, row, 0);
    layout->addWidget(mask, row, 1);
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

QAction* MakeAction(const QString& text, QWidget* parent, const QList<QKeySequence>& keys = {}) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(keys);
    return action;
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

bool IsUndoKey(const QKeyEvent* event) {
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
           event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

} // namespace

Form1::Form1(Prompts& prompts, FileDialogs& dialogs, QWidget* parent) : QWidget(parent), prompts_(prompts) {
    // The window owns the editor's state: a new window starts from an empty world.
    for (Room& room : Rooms) room = Room{};
    ClearEditCells();
    Editor = EditorState{};

    BuildControls();
    BuildMenus();
    changes_ = std::make_unique<ChangeHistory>(
        *History, [this](const WorldSnapshot& snapshot) { mapEditor_->RestoreSnapshot(snapshot); },
        [this] { return Editor.Dragging || WorldMapCtrl->RoomDragging(); },
        [this](bool modified) { SetModified(modified); });
    status_ = std::make_unique<StatusLine>(*this);
    tileList_ = std::make_unique<TileList>(*this);
    roomEditor_ = std::make_unique<RoomEditing>(*this, prompts);
    mapEditor_ = std::make_unique<WorldMapEditing>(*this, prompts);
    files_ = std::make_unique<FileCommands>(*this, prompts, dialogs);
    roomEditor_->ViewScaleChanged(RoomPic->Scale());
    status_->ShowFile();
    ConnectControls();
    ConnectMenus();
}

Form1::~Form1() {
    // The controls go after the parts they call: signals they send while they are taken down (the
    // history's, as it clears) must not reach them.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void Form1::BuildControls() {
    // Room view and the labels about the cell under the pointer.
    Frame1 = new QGroupBox(QStringLiteral("Map of room number: 0"), this);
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

    // Tile list and previews, and the page of characters, which says what it is for.
    TabTiles = new QTabWidget(this);
    ListaTiles = new QListWidget;
    ListaTiles->setToolTip(QStringLiteral("List of currently available tiles"));
    Graphic = MakePreviewBox(nullptr, QStringLiteral("Shows currently selected tile picture"));
    Mask = MakePreviewBox(nullptr, QStringLiteral("Shows currently selected tile mask"));
    TabTiles->addTab(MakeListPage(ListaTiles, Graphic, Mask), QStringLiteral("Tile set"));
    ListNPCs = new QListWidget;
    GraphNPC = MakePreviewBox(nullptr, QString());
    MaskNPC = MakePreviewBox(nullptr, QString());
    CharsHint = new QLabel(QString::fromLatin1(CharsHintText));
    CharsHint->setWordWrap(true);
    TabTiles->addTab(MakeListPage(ListNPCs, GraphNPC, MaskNPC, CharsHint), QStringLiteral("Chars"));

    // Room type: the two line inks, each named, and the name.
    RoomTypeFrame = new QGroupBox(QStringLiteral("Room Type"), this);
    RoomColorLabel = new QLabel(QStringLiteral("Even-line ink"), RoomTypeFrame);
    RoomColorCtrl = MakeInkBox("Sets the ink color for even lines", RoomTypeFrame);
    RoomSizeLabel = new QLabel(QStringLiteral("Odd-line ink"), RoomTypeFrame);
    RoomSizeCtrl = MakeInkBox("Sets the ink color for odd lines", RoomTypeFrame);
    RoomColorLabel->setBuddy(RoomColorCtrl);
    RoomSizeLabel->setBuddy(RoomSizeCtrl);
    RoomNameText = new QLineEdit(RoomTypeFrame);
    RoomNameText->setPlaceholderText(QString::fromLatin1(NewRoomName));
    RoomNameText->setToolTip(QStringLiteral("The name of this room"));
    RoomNameText->setValidator(new RoomNameValidator(RoomNameText));
    auto* typeLayout = new QGridLayout(RoomTypeFrame);
    typeLayout->addWidget(RoomColorLabel, 0, 0);
    typeLayout->addWidget(RoomColorCtrl, 0, 1);
    typeLayout->addWidget(RoomSizeLabel, 1, 0);
    typeLayout->addWidget(RoomSizeCtrl, 1, 1);
    typeLayout->addWidget(RoomNameText, 2, 0, 1, 2);
    typeLayout->setColumnStretch(1, 1);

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
    RecentWorldsMenu = new QMenu(QStringLiteral("Open &Recent"), RecentWorldsBtn);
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
    // Messages take the left, room enough for the longest hint; the fields stay on the right, each as
    // wide as its usual texts.
    StatusFile->setMinimumWidth(140);
    StatusRoom->setMinimumWidth(180);
    StatusCell->setMinimumWidth(110);
    StatusTile->setMinimumWidth(170);
    for (QLabel* field : {StatusFile, StatusRoom, StatusCell, StatusTile})
        StatusBar->addPermanentWidget(field);
    // Names from files are shown as they are: "<S>" after a tile name is the special mark, not markup.
    for (QLabel* label : {LabelCoord, LabelTileCode, StatusFile, StatusRoom, StatusCell, StatusTile})
        label->setTextFormat(Qt::PlainText);
    MenuBar = new QMenuBar(this);
    auto* whole = new QVBoxLayout(this);
    whole->setMenuBar(MenuBar);
    whole->addLayout(columns, 1);
    whole->addWidget(StatusBar);
    setAcceptDrops(true);
}

void Form1::BuildMenus() {
    History = new QUndoStack(this);
    NewAction = MakeAction(QStringLiteral("&New World"), this, {QKeySequence::New});
    LoadAction = MakeAction(QStringLiteral("&Open World..."), this, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    SaveAction = MakeAction(QStringLiteral("&Save World"), this, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    SaveAsAction = MakeAction(QStringLiteral("Save World &As..."), this,
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    GenerateMapAction = MakeAction(QStringLiteral("&Generate Map..."), this);
    TileUsageAction = MakeAction(QStringLiteral("Save &Tile Usage"), this);
    ChangeTilesAction = MakeAction(QStringLiteral("&Change Tileset..."), this);
    ReloadTilesAction = MakeAction(QStringLiteral("&Reload Tileset"), this);
    QuitAction = MakeAction(QStringLiteral("&Quit"), this, {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    UndoAction = MakeAction(QStringLiteral("&Undo"), this, QKeySequence::keyBindings(QKeySequence::Undo));
    RedoAction =
        MakeAction(QStringLiteral("&Redo"), this,
                   {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    CreateRoomAction = MakeAction(QStringLiteral("&Create Room"), this);
    DeleteRoomAction = MakeAction(QStringLiteral("&Delete Room..."), this);
    ZoomInAction =
        MakeAction(QStringLiteral("Zoom &In"), this,
                   {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = MakeAction(QStringLiteral("Zoom &Out"), this, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ZoomFitAction =
        MakeAction(QStringLiteral("&Fit Room to Window"), this, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    ShowGridAction = MakeAction(QStringLiteral("Show &Grid"), this, {QKeySequence(Qt::CTRL | Qt::Key_G)});
    ShowInvisibleAction = MakeAction(QStringLiteral("Show &Invisible Blocks"), this);
    ShowWalkabilityAction = MakeAction(QStringLiteral("Show &Non-walkable Areas"), this);
    for (QAction* option : {ShowGridAction, ShowInvisibleAction, ShowWalkabilityAction})
        option->setCheckable(true);
    ShowGridAction->setChecked(true);
    KeysHelpAction = MakeAction(QStringLiteral("&Keys and Mouse"), this, {QKeySequence(Qt::Key_F1)});
    AboutAction = MakeAction(QStringLiteral("&About ORVEL Map Editor"), this);
    UndoAction->setEnabled(false);
    RedoAction->setEnabled(false);

    FileMenu = MenuBar->addMenu(QStringLiteral("&File"));
    FileMenu->addActions({NewAction, LoadAction});
    FileMenu->addMenu(RecentWorldsMenu);
    FileMenu->addSeparator();
    FileMenu->addActions({SaveAction, SaveAsAction});
    FileMenu->addSeparator();
    FileMenu->addActions({GenerateMapAction, TileUsageAction});
    FileMenu->addSeparator();
    FileMenu->addActions({ChangeTilesAction, ReloadTilesAction});
    FileMenu->addSeparator();
    FileMenu->addAction(QuitAction);
    EditMenu = MenuBar->addMenu(QStringLiteral("&Edit"));
    EditMenu->addActions({UndoAction, RedoAction});
    EditMenu->addSeparator();
    EditMenu->addActions({CreateRoomAction, DeleteRoomAction});
    ViewMenu = MenuBar->addMenu(QStringLiteral("&View"));
    ViewMenu->addActions({ZoomInAction, ZoomOutAction, ZoomFitAction});
    ViewMenu->addSeparator();
    ViewMenu->addActions({ShowGridAction, ShowInvisibleAction, ShowWalkabilityAction});
    HelpMenu = MenuBar->addMenu(QStringLiteral("&Help"));
    HelpMenu->addActions({KeysHelpAction, AboutAction});
    // The shortcuts work wherever the focus is in the window, also while the menu bar is not used.
    addActions({NewAction, LoadAction, SaveAction, SaveAsAction, QuitAction, UndoAction, RedoAction,
                ZoomInAction, ZoomOutAction, ZoomFitAction, ShowGridAction, KeysHelpAction});
}

void Form1::ConnectControls() {
    for (QObject* watched : {static_cast<QObject*>(RoomPic), static_cast<QObject*>(ListaTiles),
                             static_cast<QObject*>(RoomNameText), static_cast<QObject*>(LayerNumCtrl)})
        watched->installEventFilter(this);

    connect(LayerScroll, &QScrollBar::valueChanged, this,
            [this](int value) { LayerNumCtrl->setText(QString::number(value)); });
    connect(LayerNumCtrl, &QLineEdit::textChanged, this, [this] { roomEditor_->LayerTextChanged(); });
    connect(ArrangeTilesCheck, &QCheckBox::toggled, this,
            [this](bool ticked) { tileList_->ArrangeModeChanged(ticked); });
    for (QCheckBox* flag : {Special, Inverted})
        connect(flag, &QCheckBox::toggled, this, [this] { status_->ShowTile(); });
    // The display options are check boxes and View menu entries that follow each other.
    const std::pair<QCheckBox*, QAction*> options[] = {{GridOnCtrl, ShowGridAction},
                                                       {ShowEmptySpCtrl, ShowInvisibleAction},
                                                       {Showwalkability, ShowWalkabilityAction}};
    for (const auto& option : options) {
        // Named copies: clang before 16 cannot capture structured bindings.
        QCheckBox* const box = option.first;
        QAction* const action = option.second;
        connect(box, &QCheckBox::toggled, this, [this, box, action](bool ticked) {
            action->setChecked(ticked);
            if (box == GridOnCtrl) Editor.GridOn = ticked;
            if (box == ShowEmptySpCtrl) Editor.ShowEmptySpecial = ticked;
            if (box == Showwalkability) Editor.Showwalkability = ticked;
            RefreshRoom();
        });
        connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    }
    // Only the user's choice counts: showing a loaded room's inks neither redraws nor modifies the world.
    connect(RoomColorCtrl, &QComboBox::activated, this,
            [this](int index) { roomEditor_->InkChosen(true, index); });
    connect(RoomSizeCtrl, &QComboBox::activated, this,
            [this](int index) { roomEditor_->InkChosen(false, index); });
    // The stored name follows what the user types; showing a name does not rename the room.
    connect(RoomNameText, &QLineEdit::textEdited, this,
            [this](const QString& text) { roomEditor_->RoomNameEdited(text); });
    connect(ListaTiles, &QListWidget::currentRowChanged, this,
            [this](int row) { tileList_->TileChosen(row); });
    connect(RoomPic, &RoomView::ScaleChanged, this,
            [this](int scale) { roomEditor_->ViewScaleChanged(scale); });

    connect(WorldMapCtrl, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { mapEditor_->SelectionChanged(row, column); });
    connect(WorldMapCtrl, &QTableWidget::cellDoubleClicked, this,
            [this] { mapEditor_->CreateCurrentRoom(); });
    connect(WorldMapCtrl, &WorldMapGrid::DeletePressed, this, [this] { mapEditor_->DeleteCurrentRoom(); });
    connect(WorldMapCtrl, &WorldMapGrid::RoomDragStarted, this,
            [this](Qt::KeyboardModifiers modifiers) { mapEditor_->RoomDragStarted(modifiers); });
    connect(WorldMapCtrl, &WorldMapGrid::RoomDropped, this,
            [this](int row, int column) { mapEditor_->RoomDropped(row, column); });
    connect(WorldMapCtrl, &WorldMapGrid::FocusLost, this,
            [this] { WorldMapCtrl->PaintCell(Editor.CurrentRoom, CurrentRoomMarkColour); });

    connect(LoadWorldBtn, &QPushButton::clicked, this, [this] { files_->LoadWorldCommand(); });
    connect(SaveWorldBtn, &QPushButton::clicked, this, [this] { files_->SaveWorldCommand(); });
    connect(SaveAsBtn, &QPushButton::clicked, this, [this] { files_->SaveAsCommand(); });
    connect(ChangeTiles, &QPushButton::clicked, this, [this] { files_->ChangeTilesCommand(); });
    connect(ReloadTilesBtn, &QPushButton::clicked, this, [this] { files_->ReloadTilesCommand(); });
    connect(GenerateMap, &QPushButton::clicked, this, [this] { files_->GenerateMapCommand(); });
    connect(TileUsage, &QPushButton::clicked, this, [this] { files_->TileUsageCommand(); });
    connect(RecentWorldsMenu, &QMenu::aboutToShow, this, [this] { files_->FillRecentWorldsMenu(); });
}

void Form1::ConnectMenus() {
    connect(NewAction, &QAction::triggered, this, [this] { files_->NewWorld(); });
    connect(LoadAction, &QAction::triggered, this, [this] { files_->LoadWorldCommand(); });
    connect(SaveAction, &QAction::triggered, this, [this] { files_->SaveWorldCommand(); });
    connect(SaveAsAction, &QAction::triggered, this, [this] { files_->SaveAsCommand(); });
    connect(GenerateMapAction, &QAction::triggered, this, [this] { files_->GenerateMapCommand(); });
    connect(TileUsageAction, &QAction::triggered, this, [this] { files_->TileUsageCommand(); });
    connect(ChangeTilesAction, &QAction::triggered, this, [this] { files_->ChangeTilesCommand(); });
    connect(ReloadTilesAction, &QAction::triggered, this, [this] { files_->ReloadTilesCommand(); });
    connect(QuitAction, &QAction::triggered, this, [this] { close(); });

    connect(UndoAction, &QAction::triggered, this, [this] { changes_->Undo(); });
    connect(RedoAction, &QAction::triggered, this, [this] { changes_->Redo(); });
    connect(History, &QUndoStack::canUndoChanged, UndoAction, &QAction::setEnabled);
    connect(History, &QUndoStack::canRedoChanged, RedoAction, &QAction::setEnabled);
    connect(History, &QUndoStack::undoTextChanged, this, [this](const QString& text) {
        UndoAction->setText(text.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + text);
    });
    connect(History, &QUndoStack::redoTextChanged, this, [this](const QString& text) {
        RedoAction->setText(text.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + text);
    });
    connect(CreateRoomAction, &QAction::triggered, this, [this] { mapEditor_->CreateCurrentRoom(); });
    connect(DeleteRoomAction, &QAction::triggered, this, [this] { mapEditor_->DeleteCurrentRoom(); });

    connect(ZoomInAction, &QAction::triggered, this, [this] { roomEditor_->ZoomBy(1); });
    connect(ZoomOutAction, &QAction::triggered, this, [this] { roomEditor_->ZoomBy(-1); });
    connect(ZoomFitAction, &QAction::triggered, this, [this] { RoomArea->Fit(); });

    connect(KeysHelpAction, &QAction::triggered, this,
            [this] { prompts_.Tell(KeysHelpText, Icon::Information); });
    connect(AboutAction, &QAction::triggered, this, [this] {
        prompts_.Tell(
            std::string(EditorCaption) + " " + EDITOR_VERSION +
                "\n\nEdits the world of an isometric game for the Oric: 256 rooms on a 16 x 16 map, "
                "each a floor of 10 x 10 cells four layers high, drawn from a tile set.",
            Icon::Information);
    });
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
    tileList_->Fill();
    roomEditor_->FillInkBoxes();
    mapEditor_->ShowCurrentRoom();
    files_->FillRecentWorldsMenu();
    status_->ShowFile();
    status_->ShowCell();
    status_->ShowTile();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RoomPic) {
        switch (event->type()) {
        case QEvent::MouseMove:
            roomEditor_->MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: { // every click acts, however fast it follows the last
            const auto* mouse = static_cast<QMouseEvent*>(event);
            roomEditor_->MousePress(mouse->position().toPoint(), mouse->button(), mouse->modifiers());
            return true;
        }
        case QEvent::MouseButtonRelease:
            roomEditor_->MouseRelease(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        case QEvent::ShortcutOverride:
            if (roomEditor_->TakesShortcut(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::Wheel:
            if (roomEditor_->Wheel(static_cast<QWheelEvent*>(event))) return true;
            break;
        case QEvent::KeyPress: return roomEditor_->KeyPress(static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut: RoomPic->unsetCursor(); break;
        case QEvent::Leave: roomEditor_->PointerLeft(); break;
        default: break;
        }
    } else if (watched == ListaTiles) {
        if (event->type() == QEvent::FocusIn) Editor.TileListHasFocus = true;
        if (event->type() == QEvent::FocusOut) Editor.TileListHasFocus = false;
    } else if (watched == RoomNameText || watched == LayerNumCtrl) {
        // Undo and redo act on the world everywhere, also in the text boxes, which never undo by
        // themselves (also when there is nothing to undo in the world).
        if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
            IsUndoKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::RefreshRoom() {
    RenderRoom();
    RoomPic->update();
    roomEditor_->ShowRoomLabels();
    status_->ShowRoom();
    status_->ShowFile();
    tileList_->FollowInks();
    const bool exists = Rooms[Editor.CurrentRoom].Used;
    CreateRoomAction->setEnabled(!exists);
    DeleteRoomAction->setEnabled(exists);
}

void Form1::SetModified(bool modified) {
    Editor.Modified = modified;
    status_->ShowFile();
}

void Form1::ShowNewWorld() {
    mapEditor_->PaintAllRoomCells();
    mapEditor_->ShowCurrentRoom();
}

void Form1::LoadWorldFile(const std::string& path) {
    files_->LoadWorldFile(path);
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
    QTimer::singleShot(0, this, [this, path] { files_->LoadDroppedOrRecent(path); });
}

void Form1::closeEvent(QCloseEvent* event) {
    // A save that did not happen (dialog cancelled, disk full) keeps the window and the work.
    if (files_->MayClose())
        event->accept();
    else
        event->ignore();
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
