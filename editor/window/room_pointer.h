#pragma once
// The room view's pointer mapped back through the isometric projection to a cell, and the place of the
// cell markers. Room-view pixels are frame-buffer pixels enlarged a whole number of times (twice at the
// start, as the Oric's picture was always shown).

#include "world/world_funcs.h"

struct PointerCell {
    int X;
    int Y;
};

constexpr int FloorDivide(int numerator, int denominator) {
    const int quotient = numerator / denominator;
    return (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) ? quotient - 1 : quotient;
}

// value / divisor rounded to the nearest whole number, halves to the even neighbour: the frame position of
// a room-view pixel, which at an even scale may lie half-way between two frame pixels. divisor > 0.
constexpr int DivideRoundingToEven(int value, int divisor) {
    const int quotient = FloorDivide(value, divisor);
    const int remainder = value - quotient * divisor; // 0 .. divisor - 1
    if (2 * remainder > divisor) return quotient + 1;
    if (2 * remainder == divisor) return quotient % 2 == 0 ? quotient : quotient + 1;
    return quotient;
}

// The cell whose hit area holds room-view pixel (px, py) of a view scale times the frame buffer; either
// coordinate may lie outside 0..9. floor((X - 120) / 24 + Y / 12) is computed exactly as
// floor((X - 120 + 2 Y) / 24), so the mapping holds at every scale.
constexpr PointerCell PointerToCell(int px, int py, int scale) {
    const int x = DivideRoundingToEven(px, scale) - 120;
    const int y = DivideRoundingToEven(py, scale) - 120;
    return {FloorDivide(x + 2 * y, 24) + 7, FloorDivide(2 * y - x, 24) + 7};
}

constexpr bool CellOnFloor(int x, int y) {
    return x >= 0 && x < RoomSide && y >= 0 && y < RoomSide;
}

// Top-left corner, in frame-buffer pixels, of the floor diamond's box of cell (x, y).
struct MarkPosition {
    int X;
    int Y;
};

constexpr MarkPosition CellMarkPosition(int x, int y) {
    return {108 + 12 * (x - y), 38 + 6 * (x + y)};
}

inline constexpr int MarkerWidth = 24; // a floor diamond in frame pixels; the markers are shown at view scale
inline constexpr int MarkerHeight = 12;
inline constexpr int LayerLift = 8; // frame pixels per layer
