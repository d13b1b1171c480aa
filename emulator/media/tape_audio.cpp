#include "media/tape_audio.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/outside_file.h"
#include "media/tape_input.h"
#include "media/whole_file.h"

namespace {

// Bytes of good programs the signal decodes to: how the better channel is told.
size_t DecodedGoodBytes(const CassetteSignal& signal) {
    size_t good = 0;
    for (const DecodedProgram& p : DecodeCassette(signal).Programs) good += p.Bytes.size() - p.BadBytes;
    return good;
}

bool ReadOpened(SNDFILE* file, const SF_INFO& info, CassetteSignal& signal, std::string& problem) {
    if (info.samplerate < AudioTapeMinRate || info.samplerate > AudioTapeMaxRate) {
        problem = "has a sample rate of " + std::to_string(info.samplerate) +
                  " Hz; a cassette recording needs " + std::to_string(AudioTapeMinRate) + " to " +
                  std::to_string(AudioTapeMaxRate) + " Hz";
        return false;
    }
    if (info.channels < 1 || info.channels > 8) {
        problem = "has " + std::to_string(info.channels) + " channels; a recording has one or two";
        return false;
    }
    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    if (info.frames < 0 || seconds > double{CassetteMaxCycles} / CassetteCyclesPerSecond) {
        problem = "lasts more than 71 minutes; record each side of a cassette on its own";
        return false;
    }
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const int channels = info.channels;
    std::vector<InputStage> stages(static_cast<size_t>(channels), InputStage(info.samplerate));
    std::vector<float> chunk(static_cast<size_t>(4096 * channels));
    sf_count_t frames;
    while ((frames = sf_readf_float(file, chunk.data(), 4096)) > 0)
        for (sf_count_t f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c) {
                const float x = chunk[static_cast<size_t>(f * channels + c)];
                // A float file may hold anything; what is no number is silence.
                stages[static_cast<size_t>(c)].Feed(std::isfinite(x) ? std::clamp(x, -8.0f, 8.0f) : 0.0f);
            }
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        problem = std::string("cannot be read: ") + sf_strerror(file);
        return false;
    }
    size_t best = 0;
    size_t bestGood = 0;
    std::vector<CassetteSignal> signals;
    for (int c = 0; c < channels; ++c) signals.push_back(stages[static_cast<size_t>(c)].Take());
    for (size_t c = 0; c < signals.size() && channels > 1; ++c) {
        const size_t good = DecodedGoodBytes(signals[c]);
        if (good > bestGood || (good == bestGood && stages[c].Energy() > stages[best].Energy())) {
            best = c;
            bestGood = good;
        }
    }
    signal = std::move(signals[best]);
    return true;
}

struct MemoryFile {
    const uint8_t* Bytes;
    sf_count_t Size;
    sf_count_t At;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->Size;
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& m = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m.At : m.Size;
    const sf_count_t to = base + offset;
    if (to < 0 || to > m.Size) return -1;
    m.At = to;
    return m.At;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
    MemoryFile& m = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m.Size - m.At));
    std::memcpy(out, m.Bytes + m.At, static_cast<size_t>(n));
    m.At += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->At;
}

const char* NotSound = "is not a sound file libsndfile reads";

} // namespace

bool ReadAudioTape(const char* path, CassetteSignal& signal, std::string& problem) {
    // The file is opened as any outside file is (no FIFO, no folder), then handed over.
    OutsideRefusal refusal;
    const int fd = OpenOutsideFile(path, OutsideAccess::Read, 0, &refusal);
    if (fd < 0) {
        problem = OutsideRefusalText(refusal);
        return false;
    }
    SF_INFO info{};
    // The descriptor stays ours to close, whether the library takes the file or not.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        close(fd);
        problem = NotSound;
        return false;
    }
    const bool read = ReadOpened(file, info, signal, problem);
    sf_close(file);
    close(fd);
    return read;
}

bool ReadAudioTapeBytes(const uint8_t* bytes, size_t size, CassetteSignal& signal, std::string& problem) {
    MemoryFile memory{bytes, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        problem = NotSound;
        return false;
    }
    const bool read = ReadOpened(file, info, signal, problem);
    sf_close(file);
    return read;
}

namespace {

struct WavJob {
    const CassetteSignal* Signal;
    int Rate;
};

bool WriteWav(const char* temporary, void* context) {
    const WavJob& job = *static_cast<WavJob*>(context);
    SF_INFO info{};
    info.samplerate = job.Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary, SFM_WRITE, &info);
    if (!file) return false;
    const CassetteSignal& s = *job.Signal;
    const uint64_t samples = uint64_t{s.End} * static_cast<uint64_t>(job.Rate) / CassetteCyclesPerSecond + 1;
    constexpr short High = 24000, Low = -24000;
    std::vector<short> chunk;
    chunk.reserve(8192);
    size_t edge = 0;
    uint8_t level = s.FirstLevel;
    bool written = true;
    for (uint64_t n = 0; n < samples && written; ++n) {
        const uint64_t cycle = n * CassetteCyclesPerSecond / static_cast<uint64_t>(job.Rate);
        while (edge < s.Edges.size() && s.Edges[edge] <= cycle) {
            level ^= 1;
            ++edge;
        }
        chunk.push_back(level ? High : Low);
        if (chunk.size() == 8192 || n + 1 == samples) {
            written = sf_write_short(file, chunk.data(), static_cast<sf_count_t>(chunk.size())) ==
                      static_cast<sf_count_t>(chunk.size());
            chunk.clear();
        }
    }
    if (sf_close(file) != 0) written = false;
    return written;
}

} // namespace

bool WriteAudioTape(const char* path, const CassetteSignal& signal, std::string& problem, int rate) {
    WavJob job{&signal, rate};
    return WriteFileThrough(path, WriteWav, &job, problem);
}
