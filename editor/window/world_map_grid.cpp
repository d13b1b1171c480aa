#include "window/world_map_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Cells show their room colour whether selected or not; the selected cell gets a dark frame instead of
// the style's highlight, which would hide the colour (and the red mark).
class RoomCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        painter->fillRect(option.rect,
                          background.isValid() ? background.value<QBrush>() : option.palette.base());
        if (option.state & QStyle::State_Selected) {
            painter->save();
            painter->setPen(QPen(QColor(0, 0, 0), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }
};

bool IsDeleteKey(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) return true;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    return keypad && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
}

} // namespace

WorldMapGrid::WorldMapGrid(QWidget* parent) : QTableWidget(WorldMapSide, WorldMapSide, parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false);
    setItemDelegate(new RoomCellDelegate(this));
    for (int row = 0; row < WorldMapSide; ++row)
        for (int column = 0; column < WorldMapSide; ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row, column, item);
        }
}

void WorldMapGrid::PaintCell(int room, const QColor& colour) {
    item(room / WorldMapSide, room % WorldMapSide)->setBackground(colour);
}

QColor WorldMapGrid::CellColour(int room) const {
    const QVariant background = item(room / WorldMapSide, room % WorldMapSide)->data(Qt::BackgroundRole);
    return background.isValid() ? background.value<QBrush>().color() : QColor();
}

void WorldMapGrid::mousePressEvent(QMouseEvent* event) {
    QTableWidget::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
    dragging_ = false;
    pressPosition_ = event->position().toPoint();
}

void WorldMapGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !pressed_) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    // While the left button is held the selection stays on the pressed cell: the move is a drag.
    if (!dragging_ && (event->position().toPoint() - pressPosition_).manhattanLength() >=
                          QApplication::startDragDistance()) {
        dragging_ = true;
        viewport()->setCursor(Qt::DragMoveCursor);
        emit RoomDragStarted(event->modifiers());
    }
}

void WorldMapGrid::mouseReleaseEvent(QMouseEvent* event) {
    const bool dropped = dragging_ && event->button() == Qt::LeftButton;
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        viewport()->unsetCursor();
    }
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QTableWidget::mouseReleaseEvent(event);
    if (!dropped) return;
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid()) emit RoomDropped(target.row(), target.column());
}

void WorldMapGrid::keyPressEvent(QKeyEvent* event) {
    if (IsDeleteKey(event)) {
        emit DeletePressed();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void WorldMapGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    emit FocusLost();
}
