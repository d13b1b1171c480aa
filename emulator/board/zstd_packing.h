// The rewind history's packing through zstd (libzstd-dev): its fastest level, which a moment
// XORed with its neighbour, mostly long zero runs, packs to a few kilobytes.
#pragma once

#include "board/moment_packing.h"

extern const MomentPackingOps ZstdMomentPacking;
