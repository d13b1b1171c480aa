// Draws the editor's own tile set, its empty-tile, marker and grid bitmaps and an example world.
//
//   make_tileset DIR           writes every file into DIR (editor/data in the repository)
//   make_tileset --check DIR   compares DIR with what would be written; exit status 1 on a difference
//
// Tiles are boxes in the room's own coordinates, drawn through the editor's projection: a cell spans
// u and v from 0 to 1 and heights are in frame pixels (one layer is 8). A picture is black where the tile
// is transparent and pure white where the room's inks apply; its mask is white over the tile.

#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The alpha byte is FF because pixel() on an RGB32 image returns it so; EmptyTile compares such
// values with these constants.
constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Yellow = 0xFFFFFF00u;

enum class Face { Top, Left, Right }; // Left faces the viewer's left (v = v1), Right the right (u = u1)

struct Hit {
    Face face;
    double u, v, z; // the point on the box surface
    int px, py;     // the image pixel
    double a, t;    // face coordinates 0..1: along the face and up it (top: a = u, t = v)
};

using Shader = std::function<QRgb(const Hit&)>;

// u and v are in cells, z in pixels above the floor. With z0 equal to z1 the box is flat and its
// top is all that is drawn.
struct Box {
    double u0, u1, v0, v1, z0, z1;
    Shader top, left, right;
};

Shader Solid(QRgb colour) {
    return [colour](const Hit&) { return colour; };
}
// The pattern follows image pixels and not the box surface, so it runs on unbroken from one box or
// face to the next.
QRgb Checker(const Hit& h) {
    return (h.px + h.py) % 2 == 0 ? White : Black;
}
QRgb Stripes(const Hit& h) {
    return h.px % 2 == 0 ? White : Black;
}
QRgb Dots(const Hit& h) {
    return (h.px % 2 == 0 && h.py % 2 == 0) ? White : Black;
}

// Brick courses 4 pixels high, joints every half cell, every other course shifted.
QRgb Bricks(const Hit& h) {
    // The lowest pixel of a course is its joint. At z 5.5 the course is 1, so upright joints shift
    // by 3: at v 0.25 on a right face along is 3 + 3 = 6, whose remainder 0 makes a joint.
    const int course = static_cast<int>(std::floor(h.z / 4.0));
    if (std::fmod(h.z, 4.0) < 1.0) return Black;
    // A cell is 12 pixels wide on a side face. The right face has a fixed u and runs along v; the
    // left one is the other way round.
    const double along = (h.face == Face::Right ? h.v : h.u) * 12.0 + (course % 2) * 3.0;
    return std::fmod(along, 6.0) < 1.0 ? Black : White;
}

// A braced crate side: white boards with a black diagonal cross.
QRgb Braced(const Hit& h) {
    return (std::abs(h.a - h.t) < 0.09 || std::abs(h.a - (1.0 - h.t)) < 0.09) ? Black : White;
}

// Splits the face into four boards and blackens the first 18 percent of each: a of 0.28 gives
// 0.12, black, and 0.30 gives 0.20, white.
QRgb Boards(const Hit& h) {
    return std::fmod(h.a * 4.0, 1.0) < 0.18 ? Black : White;
}

// An opening in a wall face: a door leaf (coloured, not inked) or a window with a white cross.
Shader WithDoor(Shader wall) {
    // The wall shader is captured by value, since the returned function is used after this call
    // has ended. Outside the door it decides the colour. There is no lower limit on z, so the door
    // stands on the floor.
    return [wall](const Hit& h) {
        const double along = h.face == Face::Right ? h.v : h.u;
        if (along > 0.3 && along < 0.75 && h.z < 17.0) return h.px % 3 == 0 ? Black : Yellow;
        return wall(h);
    };
}
Shader WithWindow(Shader wall) {
    return [wall](const Hit& h) {
        const double along = h.face == Face::Right ? h.v : h.u;
        if (along > 0.3 && along < 0.7 && h.z > 9.0 && h.z < 19.0)
            return (std::abs(along - 0.5) < 0.03 || std::abs(h.z - 14.0) < 0.6) ? White : Black;
        return wall(h);
    };
}

struct Tile {
    std::string name;
    std::vector<Box> boxes;
};

struct Picture {
    QImage picture;
    QImage mask;
};

// A flat cell takes 12 rows. A box adds its height, less 6 pixels per unit its back corner lies
// forward: a block gives 12 + 8 = 20, the pillar's capital 12 + 25 - 2.4 = 34.6, so 35. The small
// subtraction stops rounding noise from adding a row.
int PictureHeight(const std::vector<Box>& boxes) {
    double h = 12.0;
    for (const Box& b : boxes) h = std::max(h, 12.0 + b.z1 - 6.0 * (b.u0 + b.v0));
    return static_cast<int>(std::ceil(h - 1e-9));
}

// Ray-casts every pixel centre against the boxes' three visible faces; the hit nearest the viewer (largest
// u + v along the ray) wins, so boxes may be listed in any order. Outlines are black: the silhouette's rim
// and one pixel along each edge between faces.
Picture DrawTile(const std::vector<Box>& boxes) {
    const int w = 24;
    const int h = PictureHeight(boxes);
    // The row of the cell's back corner. A point appears at y = floorTop + 6 (u + v) - z, and the
    // formulas below solve this for one face at a time.
    const double floorTop = h - 12.0;
    std::vector<int> id(static_cast<std::size_t>(w * h), 0);
    std::vector<QRgb> colour(static_cast<std::size_t>(w * h), Black);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const double sx = px + 0.5, sy = py + 0.5;
            const double a = (sx - 12.0) / 12.0; // u - v
            double best = -1e9;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                // Keeps a face if it is nearer than what the pixel has so far. At equal depth the
                // face found first stays, which decides the shared corner of two walls.
                auto consider = [&](Face face, double u, double v, double z, double fa, double ft) {
                    const double depth = u + v;
                    if (depth <= best) return;
                    best = depth;
                    const Hit hit{face, u, v, z, px, py, fa, ft};
                    const Shader& shader = face == Face::Top ? b.top : face == Face::Left ? b.left : b.right;
                    // Numbers start at 1, as 0 means no tile: the left face of box 1 is 1 * 3 + 1
                    // + 1 = 5. Different numbers on neighbouring pixels mark an edge later.
                    id[py * w + px] = static_cast<int>(i * 3 + static_cast<int>(face)) + 1;
                    colour[py * w + px] = shader(hit);
                };
                // In the block, with floorTop 8, pixel (11, 9) gives a = -0.04 and sum = (9.5 - 8
                // + 8) / 6 = 1.58, so u is 0.77 and v 0.81: inside, a hit on the top.
                const double sum = (sy - floorTop + b.z1) / 6.0; // u + v on the top face
                const double tu = (a + sum) / 2.0, tv = (sum - a) / 2.0;
                if (tu >= b.u0 && tu <= b.u1 && tv >= b.v0 && tv <= b.v1)
                    consider(Face::Top, tu, tv, b.z1, (tu - b.u0) / (b.u1 - b.u0),
                             (tv - b.v0) / (b.v1 - b.v0));
                const double height = b.z1 - b.z0;
                // A flat box has no sides, and its zero height would be a divisor below.
                if (height <= 0) continue;
                // On the left face v is known, so u follows from a, and z from the row. Pixel (5,
                // 15) of the block has a = -0.54, u = 0.46 and z = 8 + 8.75 - 15.5 = 1.25, a hit.
                // The right face does the same with u known.
                const double lu = a + b.v1, lz = floorTop + 6.0 * (lu + b.v1) - sy;
                if (lu >= b.u0 && lu <= b.u1 && lz >= b.z0 && lz <= b.z1)
                    consider(Face::Left, lu, b.v1, lz, (lu - b.u0) / (b.u1 - b.u0), (lz - b.z0) / height);
                const double rv = b.u1 - a, rz = floorTop + 6.0 * (b.u1 + rv) - sy;
                if (rv >= b.v0 && rv <= b.v1 && rz >= b.z0 && rz <= b.z1)
                    consider(Face::Right, b.u1, rv, rz, (rv - b.v0) / (b.v1 - b.v0), (rz - b.z0) / height);
            }
        }
    }
    Picture out{QImage(w, h, QImage::Format_RGB32), QImage(w, h, QImage::Format_RGB32)};
    // Outside the image counts as no tile, so a tile that touches the border gets its rim there
    // too.
    auto at = [&](int x, int y) { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : id[y * w + x]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int own = at(x, y);
            if (own == 0) {
                out.picture.setPixel(x, y, Black);
                out.mask.setPixel(x, y, Black);
                continue;
            }
            const bool rim = at(x - 1, y) == 0 || at(x + 1, y) == 0 || at(x, y - 1) == 0 || at(x, y + 1) == 0;
            // Looks right and down, not in all four directions; otherwise both sides of an edge
            // would turn black and the line would be two pixels wide.
            const bool edge =
                (at(x + 1, y) != own && at(x + 1, y) != 0) || (at(x, y + 1) != own && at(x, y + 1) != 0);
            out.picture.setPixel(x, y, (rim || edge) ? Black : colour[y * w + x]);
            // White even where the picture is black, so the outline belongs to the tile and is not
            // transparent.
            out.mask.setPixel(x, y, White);
        }
    }
    return out;
}

Box Cube(double u0, double u1, double v0, double v1, double z0, double z1, Shader top, Shader left,
         Shader right) {
    return Box{u0, u1, v0, v1, z0, z1, std::move(top), std::move(left), std::move(right)};
}

// Puts a square leg inside each corner of the area. From 0.1 to 0.9 with side 0.1 they start at
// 0.1 and 0.8.
std::vector<Box> Legs(double u0, double u1, double v0, double v1, double side, double z1) {
    std::vector<Box> legs;
    for (const double u : {u0, u1 - side})
        for (const double v : {v0, v1 - side})
            legs.push_back(Cube(u, u + side, v, v + side, 0, z1, Solid(White), Solid(White), Solid(White)));
    return legs;
}

// The order gives the codes, floor_stone being 1, so a tile put in the middle moves the later
// ones. Names become file names and fields of a space-separated line, so they must hold no spaces.
std::vector<Tile> TileDefinitions() {
    const Shader white = Solid(White);
    const double wall = 0.2;  // wall thickness in cells
    const double height = 24; // walls rise three layers
    std::vector<Tile> tiles;
    tiles.push_back({"floor_stone", {Cube(0, 1, 0, 1, 0, 0, Dots, white, white)}});
    tiles.push_back({"floor_checker",
                     {Cube(
                         0, 1, 0, 1, 0, 0,
                         [](const Hit& h) {
                             return (static_cast<int>(h.u * 2) + static_cast<int>(h.v * 2)) % 2 ? Black
                                                                                                : White;
                         },
                         white, white)}});
    tiles.push_back({"floor_planks",
                     {Cube(
                         0, 1, 0, 1, 0, 0,
                         [](const Hit& h) { return std::fmod(h.v * 4.0, 1.0) < 0.15 ? Black : Checker(h); },
                         white, white)}});
    // This wall lies along u = 0 and shows its broad side on the right face; wall_right is the
    // mirror case with bricks on the left face.
    tiles.push_back({"wall_left", {Cube(0, wall, 0, 1, 0, height, white, Checker, Bricks)}});
    tiles.push_back({"wall_right", {Cube(0, 1, 0, wall, 0, height, white, Bricks, Stripes)}});
    tiles.push_back({"wall_corner",
                     {Cube(0, wall, 0, 1, 0, height, white, Checker, Bricks),
                      Cube(0, 1, 0, wall, 0, height, white, Bricks, Stripes)}});
    tiles.push_back({"door_left", {Cube(0, wall, 0, 1, 0, height, white, Checker, WithDoor(Bricks))}});
    tiles.push_back({"door_right", {Cube(0, 1, 0, wall, 0, height, white, WithDoor(Bricks), Stripes)}});
    tiles.push_back({"window_left", {Cube(0, wall, 0, 1, 0, height, white, Checker, WithWindow(Bricks))}});
    tiles.push_back({"window_right", {Cube(0, 1, 0, wall, 0, height, white, WithWindow(Bricks), Stripes)}});
    tiles.push_back({"block", {Cube(0, 1, 0, 1, 0, 8, white, Checker, Stripes)}});
    tiles.push_back({"slab", {Cube(0, 1, 0, 1, 0, 4, white, Checker, Stripes)}});
    // The shaft begins at 0 inside the base; the base's faces are nearer the viewer and hide that
    // part.
    tiles.push_back({"pillar",
                     {Cube(0.2, 0.8, 0.2, 0.8, 0, 3, white, Checker, Stripes),
                      Cube(0.3, 0.7, 0.3, 0.7, 0, 22, white, Checker, Stripes),
                      Cube(0.2, 0.8, 0.2, 0.8, 22, 25, white, Checker, Stripes)}});
    std::vector<Box> steps;
    // Four overlapping boxes, each shorter in u and 2 pixels higher than the last, from 1.0 wide
    // and 2 high to 0.25 and 8. The stairs so rise towards u = 0 and end at the height of one
    // layer.
    for (int k = 0; k < 4; ++k)
        steps.push_back(Cube(0, 1.0 - k * 0.25, 0, 1, 0, 2.0 * (k + 1), white, Checker, Stripes));
    tiles.push_back({"stairs", steps});
    tiles.push_back({"crate", {Cube(0.05, 0.95, 0.05, 0.95, 0, 8, Boards, Braced, Braced)}});
    tiles.push_back({"crate_small", {Cube(0.25, 0.75, 0.25, 0.75, 0, 5, Boards, Braced, Braced)}});
    std::vector<Box> table = Legs(0.1, 0.9, 0.1, 0.9, 0.1, 6);
    table.push_back(Cube(0.05, 0.95, 0.05, 0.95, 6, 8, white, Solid(White), Checker));
    tiles.push_back({"table", table});
    std::vector<Box> chair = Legs(0.3, 0.7, 0.3, 0.7, 0.08, 4);
    chair.push_back(Cube(0.3, 0.7, 0.3, 0.7, 4, 5, white, Checker, Stripes));
    chair.push_back(Cube(0.3, 0.38, 0.3, 0.7, 5, 12, white, Checker, Stripes));
    tiles.push_back({"chair", chair});
    tiles.push_back({"bed",
                     {Cube(0.05, 0.95, 0.1, 0.9, 0, 4, white, Checker, Stripes),
                      Cube(0.08, 0.32, 0.2, 0.8, 4, 6, white, Solid(White), Dots),
                      Cube(0.32, 0.92, 0.12, 0.88, 4, 5, Dots, Checker, Checker)}});
    tiles.push_back({"cupboard", {Cube(0, 0.45, 0.05, 0.95, 0, 16, white, Checker, [](const Hit& h) {
                         // The gap between the doors is tested first, so the red at half height
                         // shows as a handle on either side of it.
                         if (std::abs(h.a - 0.5) < 0.04) return Black;
                         if (std::abs(h.z - 8) < 0.6 && std::abs(h.a - 0.5) < 0.15) return Red;
                         return White;
                     })}});
    return tiles;
}

// The empty tile: a ghost block, black inside and dotted along its edges, so invisible walls can be seen.
Picture EmptyTile() {
    const Shader sparse = [](const Hit& h) { return (h.px + 2 * h.py) % 6 == 0 ? White : Black; };
    Picture tile = DrawTile({Cube(0, 1, 0, 1, 0, 8, sparse, sparse, sparse)});
    // DrawTile has made the rim black; rim pixels with an even x + y are turned white here.
    for (int y = 0; y < tile.picture.height(); ++y)
        for (int x = 0; x < tile.picture.width(); ++x)
            if (tile.mask.pixel(x, y) == White && tile.picture.pixel(x, y) == Black && (x + y) % 2 == 0) {
                // The border tests come first, so the pixel reads after them stay inside the
                // image; 23 is the last column.
                const bool rim = x == 0 || y == 0 || x == 23 || y == tile.picture.height() - 1 ||
                                 tile.mask.pixel(x - 1, y) == Black || tile.mask.pixel(x + 1, y) == Black ||
                                 tile.mask.pixel(x, y - 1) == Black || tile.mask.pixel(x, y + 1) == Black;
                if (rim) tile.picture.setPixel(x, y, White);
            }
    return tile;
}

// The non-walkable marker, drawn with the empty tile's mask: the same block, cross-hatched in red.
QImage NonWalkableMarker() {
    const Shader hatch = [](const Hit& h) {
        return ((h.px + h.py) % 4 == 0 || (h.px - h.py + 64) % 4 == 0) ? Red : Black;
    };
    return DrawTile({Cube(0, 1, 0, 1, 0, 8, hatch, hatch, hatch)}).picture;
}

// The isometric grid of the 10 x 10 floor at layer 0, through the same projection as the tiles.
QImage GridOverlay() {
    QImage grid(FrameWidth, FrameHeight, QImage::Format_RGB32);
    grid.fill(Black);
    const FramePoint origin = CellReference(0, 0, 0); // left end of cell (0,0)'s middle row
    // Gives the number of the floor cell under a pixel, or -1 off the floor. u is below 10, so 16
    // leaves room for it: u 3 and v 2 give 35.
    auto cell = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= FrameWidth || py >= FrameHeight) return -1;
        const double a = (px + 0.5 - (origin.X + 12.0)) / 12.0; // u - v
        const double s = (py + 0.5 - (origin.Y - 6.0)) / 6.0;   // u + v
        const double u = (a + s) / 2.0, v = (s - a) / 2.0;
        if (u < 0 || v < 0 || u >= RoomSide || v >= RoomSide) return -1;
        return static_cast<int>(u) + 16 * static_cast<int>(v);
    };
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
            const int own = cell(x, y);
            if (own < 0) continue;
            const bool rim =
                cell(x - 1, y) < 0 || cell(x + 1, y) < 0 || cell(x, y - 1) < 0 || cell(x, y + 1) < 0;
            const bool edge = cell(x + 1, y) != own || cell(x, y + 1) != own;
            if (rim || edge) grid.setPixel(x, y, White);
        }
    return grid;
}

std::string Bitmap(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The code is the position in names, where 0 is the empty tile. It must stay below 64, or it would
// run into the flag bits. The cell is overwritten, flags included, so a later Put replaces an
// earlier one.
void Put(std::uint8_t room, int x, int y, int layer, const std::vector<std::string>& names,
         const std::string& name, std::uint8_t flags = 0) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        std::cerr << "make_tileset: the example world names a tile that is not drawn: " << name << '\n';
        std::exit(1);
    }
    Rooms[room].Cells[CellIndex(x, y, layer)] = static_cast<std::uint8_t>((found - names.begin()) | flags);
}

void Walls(std::uint8_t room, const std::vector<std::string>& names) {
    Put(room, 0, 0, 0, names, "wall_corner");
    for (int i = 1; i < RoomSide; ++i) {
        Put(room, 0, i, 0, names, "wall_left");
        Put(room, i, 0, 0, names, "wall_right");
    }
}

// CreateRoom sets both inks to 7, so the room's own inks have to follow it.
void NewRoom(std::uint8_t room, const char* name, std::uint8_t inkEven, std::uint8_t inkOdd) {
    CreateRoom(room);
    Rooms[room].Name = name;
    Rooms[room].InkEven = inkEven;
    Rooms[room].InkOdd = inkOdd;
}

// Four rooms around the top of the world map that show every tile, mirroring, special blocks and an
// invisible wall.
WorldText ExampleWorld(const std::vector<std::string>& names) {
    ClearWorld();
    NewRoom(0, "Entrance Hall", 7, 6);
    Walls(0, names);
    // Doors and windows replace wall pieces already there, so Walls has to come first.
    Put(0, 5, 0, 0, names, "door_right");
    Put(0, 0, 4, 0, names, "window_left");
    for (int x = 3; x <= 6; ++x)
        for (int y = 3; y <= 6; ++y) Put(0, x, y, 0, names, "floor_checker");
    Put(0, 2, 2, 0, names, "pillar");
    Put(0, 2, 7, 0, names, "pillar");
    Put(0, 7, 2, 0, names, "pillar");
    Put(0, 7, 7, 0, names, "pillar");

    NewRoom(1, "Store Room", 3, 3);
    Walls(1, names);
    Put(1, 0, 6, 0, names, "door_left");
    for (int y = 1; y <= 3; ++y) {
        Put(1, 1, y, 0, names, "crate");
        Put(1, 1, y, 1, names, "crate", y == 2 ? CellInvert : 0);
    }
    Put(1, 1, 1, 2, names, "crate_small");
    Put(1, 4, 1, 0, names, "block", CellSpecial);
    Put(1, 5, 1, 0, names, "slab");
    Put(1, 6, 6, 0, names, "crate_small", CellInvert | CellSpecial);
    Rooms[1].Cells[CellIndex(8, 5, 0)] = InvisibleWall;
    Rooms[1].Cells[CellIndex(8, 6, 0)] = InvisibleWall;

    NewRoom(16, "Bedroom", 5, 7);
    Walls(16, names);
    Put(16, 4, 0, 0, names, "window_right");
    Put(16, 0, 7, 0, names, "door_left");
    Put(16, 1, 2, 0, names, "bed");
    Put(16, 1, 5, 0, names, "cupboard");
    for (int x = 4; x <= 7; ++x)
        for (int y = 4; y <= 6; ++y) Put(16, x, y, 0, names, "floor_planks");
    Put(16, 5, 5, 0, names, "table");
    Put(16, 6, 5, 0, names, "chair", CellInvert);
    Put(16, 5, 6, 0, names, "chair");

    NewRoom(17, "Upper Landing", 2, 6);
    Walls(17, names);
    for (int x = 1; x <= 4; ++x)
        for (int y = 1; y <= 4; ++y) {
            Put(17, x, y, 0, names, "block");
            Put(17, x, y, 1, names, "floor_stone");
        }
    // The stairs are highest at low x, where they meet the blocks of x 4 at the same height of 8.
    for (int y = 1; y <= 4; ++y) Put(17, 5, y, 0, names, "stairs");
    Put(17, 2, 2, 1, names, "table");
    Put(17, 8, 8, 0, names, "stairs", CellInvert);
    Put(17, 8, 7, 0, names, "slab");
    return FormatWorld();
}

// Builds everything in memory, keyed by path relative to DIR. The map sorts the names, so the
// order is the same in each run.
std::map<std::string, std::string> AllFiles() {
    std::map<std::string, std::string> files;
    std::string description = "\\tiles\r\n";
    std::vector<std::string> names = {EmptyTileName};
    for (const Tile& tile : TileDefinitions()) {
        const Picture drawn = DrawTile(tile.boxes);
        files["tiles/" + tile.name + ".bmp"] = Bitmap(drawn.picture);
        files["tiles/" + tile.name + "-s.bmp"] = Bitmap(drawn.mask);
        description += tile.name + " " + tile.name + ".bmp " + tile.name + "-s.bmp\r\n";
        names.push_back(tile.name);
    }
    files[DefaultTileSetName] = description;
    const Picture empty = EmptyTile();
    files["block0.bmp"] = Bitmap(empty.picture);
    files["block0-s.bmp"] = Bitmap(empty.mask);
    files["blocknw.bmp"] = Bitmap(NonWalkableMarker());
    files[GridFileName] = Bitmap(GridOverlay());
    // The shared list gets the same names that Put searches before the world is written, so codes
    // turn back into the right names.
    Tiles.ListaTiles = names;
    const WorldText world = ExampleWorld(names);
    files["examples/castle.txt"] = world.World;
    files["examples/castle.txt.lab"] = world.Labels;
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::cerr << "usage: make_tileset DIR | make_tileset --check DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    int differences = 0;
    for (const auto& [name, bytes] : AllFiles()) {
        const std::filesystem::path path = dir / name;
        if (check) {
            // A missing file reads as empty text and so counts as different; the count matters
            // only as zero or not.
            std::ifstream in(path, std::ios::binary);
            const std::string existing((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) ++differences;
            if (existing != bytes) {
                std::cerr << "make_tileset: " << path.string() << " differs from what the generator draws\n";
                ++differences;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "make_tileset: cannot write " << path.string() << '\n';
            return 1;
        }
    }
    // Reached with a count above 0 in check mode alone, as writing never raises it.
    if (differences) std::cerr << "make_tileset: regenerate with `make_tileset " << dir.string() << "`\n";
    return differences ? 1 : 0;
}
