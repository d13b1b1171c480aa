#pragma once
// Undo and redo of changes to the world. A change records the rooms it touched as they stood before and
// after it, and which room was being edited on each side; undoing or redoing puts those rooms back and
// returns to that room. The room being edited counts with its edit buffer and inks, which reach its
// record only when it is stored.

#include "world/world_funcs.h"

#include <QUndoCommand>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct WorldSnapshot {
    std::vector<std::pair<std::uint8_t, Room>> Rooms;
    std::uint8_t CurrentRoom = 0;
};

// Room n as the world holds it just now: the current room's record with the edit buffer and inks in it.
Room EffectiveRoom(std::uint8_t n);
WorldSnapshot CaptureRooms(const std::vector<std::uint8_t>& rooms);
bool SameRooms(const WorldSnapshot& a, const WorldSnapshot& b);

using RestoreWorld = std::function<void(const WorldSnapshot&)>;

// Kinds of change whose runs merge into one step: typing a room name letter by letter is one change.
inline constexpr int NameEditMerge = 1;

class WorldChange : public QUndoCommand {
  public:
    WorldChange(const QString& text, WorldSnapshot before, WorldSnapshot after, RestoreWorld restore,
                int mergeKind = -1);

    void undo() override;
    // The change itself was made by the command that created this one; only later redos restore it.
    void redo() override;
    int id() const override { return mergeKind_; }
    bool mergeWith(const QUndoCommand* other) override;

  private:
    WorldSnapshot before_;
    WorldSnapshot after_;
    RestoreWorld restore_;
    int mergeKind_;
    bool done_ = true;
};
