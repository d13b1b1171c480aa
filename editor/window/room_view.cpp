#include "window/room_view.h"

#include "graphics/room_render.h"
#include "window/room_pointer.h"

#include <QPainter>
#include <cmath>

RoomView::RoomView(QWidget* parent) : QWidget(parent) {
    setFixedSize(FrameWidth * ViewScale, FrameHeight * ViewScale);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (::RoomPic.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, ::RoomPic);
}

namespace {

// Whether pixel (i, j) of a marker lies within the floor diamond it outlines.
bool InsideDiamond(int i, int j) {
    const double cx = (MarkerWidth - 1) / 2.0;
    const double cy = (MarkerHeight - 1) / 2.0;
    return std::abs(i - cx) / (MarkerWidth / 2.0) + std::abs(j - cy) / (MarkerHeight / 2.0) <= 1.0;
}

bool OnDiamondEdge(int i, int j) {
    if (!InsideDiamond(i, j)) return false;
    return !InsideDiamond(i - 1, j) || !InsideDiamond(i + 1, j) || !InsideDiamond(i, j - 1) ||
           !InsideDiamond(i, j + 1);
}

} // namespace

QPixmap SelectionMarkerPicture() {
    QImage image(MarkerWidth, MarkerHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int j = 0; j < MarkerHeight; ++j)
        for (int i = 0; i < MarkerWidth; ++i)
            if (OnDiamondEdge(i, j)) image.setPixel(i, j, qRgb(0, 255, 0));
    const int middle = MarkerHeight / 2;
    for (int j = middle; j < middle + 5; ++j) {
        image.setPixel(0, j, qRgb(255, 0, 0));
        image.setPixel(1, j, qRgb(255, 0, 0));
        image.setPixel(MarkerWidth - 1, j, qRgb(255, 0, 0));
        image.setPixel(MarkerWidth - 2, j, qRgb(255, 0, 0));
    }
    return QPixmap::fromImage(image);
}

QPixmap FloorMarkerPicture() {
    QImage image(MarkerWidth, MarkerHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int j = 0; j < MarkerHeight; ++j)
        for (int i = 0; i < MarkerWidth; ++i)
            if (InsideDiamond(i, j) && (i + j) % 2 == 0) image.setPixel(i, j, qRgb(128, 128, 128));
    return QPixmap::fromImage(image);
}
