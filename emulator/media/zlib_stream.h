// zlib's streams, for CSW's compressed recordings. The browser's quorvane has no zlib: there
// these refuse with a line saying how to make a tape of the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Uncompresses a zlib stream into out, refusing one that would grow past limit bytes (a bomb,
// not a recording) or is damaged; the reason in problem.
bool InflateZlib(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                 std::string& problem);

// Compresses bytes as a zlib stream; false where no zlib is.
bool DeflateZlib(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out);
