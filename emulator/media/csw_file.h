// CSW, the compressed square wave of tape preservation tools: a signature, a header with the
// sample rate and the first level, then the length of each level in samples. Version 1 stores
// the lengths as they are (one byte each, or a zero and four bytes for a long one); version 2
// may compress that stream with zlib and may carry an extension of its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/cassette_signal.h"

inline constexpr char CswSignature[] = "Compressed Square Wave\x1A"; // 23 bytes
inline constexpr size_t CswSignatureSize = 23;

inline bool LooksLikeCsw(const uint8_t* head, size_t size) {
    return size >= CswSignatureSize && std::memcmp(head, CswSignature, CswSignatureSize) == 0;
}

// False with the reason ("its version 3.0 is not known", "its data ends inside a length", ...).
bool ReadCsw(const uint8_t* bytes, size_t size, CassetteSignal& signal, std::string& problem);

// Version 2 with its stream compressed (or version 1, uncompressed), at a sample rate.
inline constexpr uint32_t CswWriteRate = 44100;
std::vector<uint8_t> CswBytes(const CassetteSignal& signal, int version = 2, uint32_t rate = CswWriteRate);
