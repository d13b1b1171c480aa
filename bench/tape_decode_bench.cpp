// Decoding a long cassette recording: a 10-minute WAV at 44.1 kHz (16-bit, mono and stereo) of
// programs at 2400 baud, read through libsndfile and the tape input's comparator, then decoded
// into programs; and the same tape as a CSW. Prints the best of several rounds of each step.
// tape_decode_bench [minutes] [rounds]
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/cassette_signal.h"
#include "media/csw_file.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Programs of pseudo-random bytes, 8 KiB each, until the tape lasts the minutes asked for.
CassetteSignal LongTape(double minutes, size_t& programs) {
    std::vector<uint8_t> tap;
    uint32_t seed = 23;
    CassetteSignal signal;
    for (programs = 0;; ++programs) {
        std::vector<uint8_t> data(8192);
        for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        const std::vector<uint8_t> p =
            TapProgramBytes("PART" + std::to_string(programs), 0x80, false, 0x0500, data.data(), data.size());
        tap.insert(tap.end(), p.begin(), p.end());
        const TapContents t = ReadTap(tap.data(), tap.size());
        const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, TapeSpeed::Fast);
        if (levels.size() * 8.0 * LevelCycles / CassetteCyclesPerSecond >= minutes * 60) {
            signal = SignalFromLevels(levels.data(), levels.size());
            ++programs;
            return signal;
        }
    }
}

bool WriteWav(const std::string& path, const CassetteSignal& s, int channels) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const uint64_t samples = uint64_t{s.End} * 44100 / CassetteCyclesPerSecond;
    std::vector<short> chunk;
    size_t edge = 0;
    uint8_t level = s.FirstLevel;
    for (uint64_t n = 0; n < samples; ++n) {
        while (edge < s.Edges.size() && s.Edges[edge] <= n * CassetteCyclesPerSecond / 44100) {
            level ^= 1;
            ++edge;
        }
        // The tape in the last channel; in stereo the first holds hiss.
        for (int c = 0; c < channels; ++c)
            chunk.push_back(c == channels - 1 ? (level ? 20000 : -20000)
                                              : static_cast<short>((n * 7919) % 2001 - 1000));
        if (chunk.size() >= 65536) {
            sf_write_short(f, chunk.data(), static_cast<sf_count_t>(chunk.size()));
            chunk.clear();
        }
    }
    sf_write_short(f, chunk.data(), static_cast<sf_count_t>(chunk.size()));
    return sf_close(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    size_t programs = 0;
    const CassetteSignal tape = LongTape(minutes, programs);
    std::printf("tape: %zu programs of 8 KiB, %.1f minutes, %zu level changes\n", programs, tape.End / 60e6,
                tape.Edges.size());
    char dir[] = "/tmp/qvdecode.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    for (const int channels : {1, 2}) {
        const std::string wav = std::string(dir) + (channels == 1 ? "/mono.wav" : "/stereo.wav");
        if (!WriteWav(wav, tape, channels)) return 1;
        double readBest = 1e9, decodeBest = 1e9;
        size_t found = 0;
        for (int r = 0; r < rounds; ++r) {
            CassetteSignal s;
            std::string problem;
            auto start = std::chrono::steady_clock::now();
            if (!ReadAudioTape(wav.c_str(), s, problem)) {
                std::printf("%s\n", problem.c_str());
                return 1;
            }
            readBest = std::min(readBest, Seconds(start));
            start = std::chrono::steady_clock::now();
            found = DecodeCassette(s).Programs.size();
            decodeBest = std::min(decodeBest, Seconds(start));
        }
        std::printf(
            "WAV 44100 Hz 16-bit %s: read %.3f s (the comparator%s), decoded %.3f s, %zu programs found\n",
            channels == 1 ? "mono" : "stereo", readBest,
            channels == 1 ? "" : " on both channels, each decoded to choose one", decodeBest, found);
        std::remove(wav.c_str());
    }
    const std::vector<uint8_t> csw = CswBytes(tape);
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        CassetteSignal s;
        std::string problem;
        const auto start = std::chrono::steady_clock::now();
        ReadCsw(csw.data(), csw.size(), s, problem);
        DecodeCassette(s);
        best = std::min(best, Seconds(start));
    }
    std::printf("CSW v2 (%zu bytes): read and decoded %.3f s\n", csw.size(), best);
    rmdir(dir);
    return 0;
}
