#pragma once
// The room view: shows the room picture (the frame buffer enlarged twice) and the two cell markers.

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class RoomView : public QWidget {
    Q_OBJECT
  public:
    explicit RoomView(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The selection marker: a green outline of a cell's floor diamond with short red ticks at its left and
// right corners, where the cell's vertical edges start.
QPixmap SelectionMarkerPicture();

// The floor marker: the same diamond filled with a grey dither, so the floor stays visible through it.
QPixmap FloorMarkerPicture();
