// The rewind history: the machine as it stood at moments a few frames apart, each with the
// picture shown then, for going back in time. The newest moment is kept whole; every older one
// is kept as its difference from the one after it, packed (zstd on the desktop), so a minute of a
// running game costs about a megabyte. Going back undoes the newest difference; the moments
// after the one gone back to are forgotten, as the machine makes new ones from there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/moment_packing.h"

// How the moments' differences are packed, from the host's entry point; null (the default, and
// a host without zstd) keeps no history.
void SetMomentPacking(const MomentPackingOps* packing);

// Moments kept at most (the oldest goes when one more is taken); 0 keeps none. Taking the
// history's length down forgets the oldest moments beyond it.
void SetRewindCapacity(size_t moments);
size_t RewindCapacity();

// The machine and the picture now become the newest moment (between two runs of the processor).
void TakeRewindMoment();

// Puts the machine and the picture back to the moment before: the newest one the first time
// after the machine has run, then one older at each call. False, with nothing changed, when
// there is none left.
bool RewindOneMoment();

// Moments kept, and the bytes they take (the newest whole, the compressed differences).
size_t RewindMoments();
size_t RewindBytes();

// Forgets every moment (a new machine started, a medium changed).
void ClearRewindHistory();
