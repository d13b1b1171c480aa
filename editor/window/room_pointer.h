#pragma once
// The room view's pointer mapped back through the isometric projection to a cell, and the place of the
// cell markers. Room-view pixels are frame-buffer pixels enlarged twice.

#include "world/world_funcs.h"

struct PointerCell {
    int X;
    int Y;
};

// Halves go to the even neighbour, as the frame position of an odd room-view pixel lies half-way.
constexpr int HalveRoundingToEven(int value) {
    const int half = value >= 0 ? value / 2 : -((-value) / 2);
    const bool odd = value % 2 != 0;
    if (!odd) return half;
    // value / 2 lies half-way between half and its neighbour away from zero; pick the even one.
    const int other = value > 0 ? half + 1 : half - 1;
    return half % 2 == 0 ? half : other;
}

constexpr int FloorDivide(int numerator, int denominator) {
    const int quotient = numerator / denominator;
    return (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) ? quotient - 1 : quotient;
}

// The cell whose hit area holds room-view pixel (px, py); either coordinate may lie outside 0..9.
// floor((X - 120) / 24 + Y / 12) is computed exactly as floor((X - 120 + 2 Y) / 24).
constexpr PointerCell PointerToCell(int px, int py) {
    const int x = HalveRoundingToEven(px) - 120;
    const int y = HalveRoundingToEven(py) - 120;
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

inline constexpr int MarkerWidth = 48; // a floor diamond at room-view scale
inline constexpr int MarkerHeight = 24;
inline constexpr int LayerLift = 16; // room-view pixels per layer
