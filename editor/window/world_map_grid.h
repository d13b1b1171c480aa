#pragma once
// The world map: 16 x 16 cells, one per room, coloured by whether the room exists. A cell dragged with the
// left button onto another cell asks for the room to be moved or copied there.

#include <QColor>
#include <QTableWidget>

inline constexpr int WorldMapSide = 16;

inline const QColor RoomExistsColour(0, 0, 255);
inline const QColor NoRoomColour(255, 255, 255);
inline const QColor CurrentRoomMarkColour(255, 0, 0);

class WorldMapGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit WorldMapGrid(QWidget* parent = nullptr);

    void PaintCell(int room, const QColor& colour);
    // The colour a cell shows; invalid while it still has the grid's own background.
    QColor CellColour(int room) const;
    bool RoomDragging() const { return dragging_; }

  signals:
    // The left button moved a cell far enough to count as a drag; modifiers as held at that moment.
    void RoomDragStarted(Qt::KeyboardModifiers modifiers);
    // The button was released over the cell at row, column during a room drag.
    void RoomDropped(int row, int column);
    void DeletePressed();
    void FocusLost();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPosition_;
};
