// Cassette recordings as sound: a visible tape played through our own encoder into a WAV, that
// WAV degraded as real recordings are (other rates and sample sizes, the other polarity, hiss,
// an offset, a drifting level, dropouts between the blocks, the wrong channel, a sox-made
// "real" recording), at both speeds, then read back: each must give the tape's programs byte for byte. The
// WAV writer and the refusals of what is no recording are checked too.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "media/cassette_signal.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"
#include "media_test_support.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

// A square wave of the signal at a rate: the level of each sample's moment.
std::vector<float> Render(const CassetteSignal& s, int rate, float amplitude = 0.8f) {
    std::vector<float> out(static_cast<size_t>(uint64_t{s.End} * rate / CassetteCyclesPerSecond + 1));
    size_t edge = 0;
    uint8_t level = s.FirstLevel;
    for (size_t n = 0; n < out.size(); ++n) {
        const uint64_t cycle = uint64_t{n} * CassetteCyclesPerSecond / rate;
        while (edge < s.Edges.size() && s.Edges[edge] <= cycle) {
            level ^= 1;
            ++edge;
        }
        out[n] = level ? amplitude : -amplitude;
    }
    return out;
}

bool WriteSound(const std::string& path, const std::vector<float>& interleaved, int rate, int channels,
                int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels));
    const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

std::string TapOf(const CassetteSignal& s) {
    const std::vector<uint8_t> tap = DecodeCassette(s).Tap();
    return std::string(tap.begin(), tap.end());
}

// The programs as they are on a tape: what the decoder must give back.
std::string Expected(const std::vector<TapProgram>& programs) {
    std::string out;
    for (const TapProgram& p : programs) {
        out += std::string("\x16\x16\x16\x24", 4);
        out.append(reinterpret_cast<const char*>(p.Header), TapHeaderSize);
        out += p.Name + '\0';
        out.append(p.Data.begin(), p.Data.end());
    }
    return out;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class TapeAudio : public testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(media);
        // Two visible programs, one after the other, as on a cassette.
        for (const char* name : {"/tapes/linebench.tap", "/tapes/edge/ancient_fnt_type01.tap"}) {
            const std::string t = ReadFile(media + name);
            const TapContents c = ReadTap(reinterpret_cast<const uint8_t*>(t.data()), t.size());
            ASSERT_FALSE(c.Damaged);
            programs.insert(programs.end(), c.Programs.begin(), c.Programs.end());
        }
        const std::vector<uint8_t> levels = EncodeTapLevels(programs, TapeSpeed::Fast);
        signal = SignalFromLevels(levels.data(), levels.size());
        // Where the blocks meet: the pause between the first program's name and data, and the
        // motor's stop between the programs.
        const std::vector<uint8_t> first = EncodeTapLevels({programs[0]}, TapeSpeed::Fast);
        const size_t headerBytes = 259 + 1 + TapHeaderSize + programs[0].Name.size() + 1;
        joins = {static_cast<uint32_t>((4 + 27 * headerBytes + 3) * LevelCycles),
                 static_cast<uint32_t>(first.size() * 8 * LevelCycles)};
        expected = Expected(programs);
    }
    std::vector<TapProgram> programs;
    CassetteSignal signal;
    std::vector<uint32_t> joins; // cycles
    std::string expected;
    TempDir dir;
};

struct Degradation {
    const char* what;
    int rate;
    int format;                                                // libsndfile's sample format
    std::function<void(std::vector<float>&, int rate)> change; // on the mono samples
    const char* sox = nullptr; // sox's effects from a 48 kHz float recording, instead of change
};

void Invert(std::vector<float>& s, int) {
    for (float& x : s) x = -x;
}

// White noise at 20 dB below the signal: a tenth of its amplitude, in power a hundredth.
void Hiss(std::vector<float>& s, int) {
    std::mt19937 random(23);
    std::normal_distribution<float> noise(0.0f, 0.08f);
    for (float& x : s) x += noise(random);
}

void Offset(std::vector<float>& s, int) {
    for (float& x : s) x = x * 0.6f + 0.3f;
}

// The level falls by 30 % and comes back, twice over the tape.
void Drift(std::vector<float>& s, int) {
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= static_cast<float>(0.85 + 0.15 * std::cos(4 * M_PI * static_cast<double>(i) / s.size()));
}

TEST_F(TapeAudio, DegradedRecordingsLoadByteForByte) {
    const auto dropouts = [this](std::vector<float>& s, int rate) {
        // 8 ms of silence at each place where two blocks meet, the later ones inserted first.
        for (auto j = joins.rbegin(); j != joins.rend(); ++j) {
            const size_t at = static_cast<size_t>(uint64_t{*j} * rate / CassetteCyclesPerSecond);
            s.insert(s.begin() + static_cast<long>(at), static_cast<size_t>(rate / 125), 0.0f);
        }
    };
    const Degradation rows[] = {
        {"44100 Hz, 16 bits", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr},
        {"resampled to 22050 Hz", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, "rate 22050"},
        {"resampled to 44100 Hz, 8 bits", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, nullptr, "rate 44100"},
        {"resampled to 8000 Hz", 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr, "rate 8000"},
        {"96000 Hz, floating point", 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, nullptr},
        {"24 bits, in a FLAC file", 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, nullptr},
        {"inverted", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Invert},
        {"hiss at 20 dB", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Hiss},
        {"a DC offset", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Offset},
        {"a 30 % level drift", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Drift},
        {"dropouts between blocks", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, dropouts},
        {"all at once, 22050 Hz 8 bits", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
         [&](std::vector<float>& s, int rate) {
             Invert(s, rate);
             Drift(s, rate);
             Offset(s, rate);
             Hiss(s, rate);
             dropouts(s, rate);
         }},
        // A cassette deck's bandwidth, a tape running 2 % fast, a wavering level and hiss.
        {"recorded through sox", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr,
         "gain -8 highpass 150 lowpass 4500 speed 1.02 tremolo 0.7 30 rate 44100 dither"},
    };
    for (const Degradation& d : rows) {
        SCOPED_TRACE(d.what);
        const std::string wav = dir / "tape.wav";
        if (d.sox) {
            ASSERT_TRUE(WriteSound(dir / "source.wav", Render(signal, 48000), 48000, 1,
                                   SF_FORMAT_WAV | SF_FORMAT_FLOAT));
            const std::string bits =
                (d.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_U8 ? "-b 8 -e unsigned" : "-b 16";
            ASSERT_TRUE(Shell("sox " + dir / "source.wav" + " " + bits + " " + wav + " " + d.sox)) << "sox";
            if (std::string(d.what) == "recorded through sox") {
                // Pink noise from the cassette itself, mixed in.
                ASSERT_TRUE(
                    Shell("sox -n -r 44100 -b 16 " + dir / "noise.wav" + " synth 60 pinknoise vol 0.04"));
                ASSERT_TRUE(Shell("sox -m " + wav + " " + dir / "noise.wav" + " -b 16 " + dir / "mixed.wav"));
                std::rename((dir / "mixed.wav").c_str(), wav.c_str());
            }
        } else {
            std::vector<float> samples = Render(signal, d.rate);
            if (d.change) d.change(samples, d.rate);
            for (float& x : samples) x = std::clamp(x, -1.0f, 1.0f);
            ASSERT_TRUE(WriteSound(wav, samples, d.rate, 1, d.format));
        }
        CassetteSignal read;
        std::string problem;
        ASSERT_TRUE(ReadAudioTape(wav.c_str(), read, problem)) << problem;
        EXPECT_TRUE(TapOf(read) == expected) << TapOf(read).size() << " bytes of " << expected.size();
    }
}

// The 300-baud encoding (CSAVE ...,S) degraded too: everything at once in an 8-bit 22050 Hz WAV,
// and through sox's cassette deck.
TEST_F(TapeAudio, ASlowRecordingDegradedLoadsByteForByte) {
    const std::vector<uint8_t> levels = EncodeTapLevels({programs[1]}, TapeSpeed::Slow);
    const CassetteSignal slow = SignalFromLevels(levels.data(), levels.size());
    const std::string wav = dir / "slow.wav";
    std::vector<float> samples = Render(slow, 22050);
    for (const auto change : {Invert, Drift, Offset, Hiss}) change(samples, 22050);
    for (float& x : samples) x = std::clamp(x, -1.0f, 1.0f);
    ASSERT_TRUE(WriteSound(wav, samples, 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8));
    CassetteSignal read;
    std::string problem;
    ASSERT_TRUE(ReadAudioTape(wav.c_str(), read, problem)) << problem;
    EXPECT_TRUE(TapOf(read) == Expected({programs[1]})) << "degraded in the test";

    ASSERT_TRUE(
        WriteSound(dir / "source.wav", Render(slow, 48000), 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(Shell("sox " + dir / "source.wav" + " -b 16 " + wav +
                      " gain -8 highpass 150 lowpass 4500 speed 0.98 tremolo 0.7 30 rate 44100 dither"))
        << "sox";
    ASSERT_TRUE(ReadAudioTape(wav.c_str(), read, problem)) << problem;
    EXPECT_TRUE(TapOf(read) == Expected({programs[1]})) << "through sox";
}

// In stereo the channel with the tape is taken, whichever it is; the other holds hiss only.
TEST_F(TapeAudio, TheChannelWithTheTapeIsTaken) {
    const std::vector<float> tape = Render(signal, 22050);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    for (const int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        std::vector<float> stereo(tape.size() * 2);
        for (size_t i = 0; i < tape.size(); ++i) {
            stereo[2 * i + static_cast<size_t>(channel)] = tape[i];
            stereo[2 * i + static_cast<size_t>(1 - channel)] = noise(random);
        }
        ASSERT_TRUE(WriteSound(dir / "stereo.wav", stereo, 22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        CassetteSignal read;
        std::string problem;
        ASSERT_TRUE(ReadAudioTape((dir / "stereo.wav").c_str(), read, problem)) << problem;
        EXPECT_TRUE(TapOf(read) == expected);
    }
}

// Our own WAV, written for a real Oric, reads back as the same tape, at both speeds.
TEST_F(TapeAudio, WrittenWavReadsBack) {
    for (const TapeSpeed speed : {TapeSpeed::Fast, TapeSpeed::Slow}) {
        const std::vector<uint8_t> levels = EncodeTapLevels({programs[1]}, speed);
        const CassetteSignal s = SignalFromLevels(levels.data(), levels.size());
        std::string problem;
        ASSERT_TRUE(WriteAudioTape((dir / "out.wav").c_str(), s, problem)) << problem;
        const std::string wav = ReadFile(dir / "out.wav");
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 4), "WAVE");
        CassetteSignal read;
        ASSERT_TRUE(
            ReadAudioTapeBytes(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), read, problem))
            << problem;
        EXPECT_TRUE(TapOf(read) == Expected({programs[1]}));
        // The levels come back where they were, within a sample.
        ASSERT_EQ(read.Edges.size(), s.Edges.size());
        for (size_t i = 0; i < s.Edges.size(); i += 97)
            EXPECT_NEAR(static_cast<double>(read.Edges[i]), static_cast<double>(s.Edges[i]), 40.0);
    }
}

TEST_F(TapeAudio, WhatIsNoRecordingIsRefused) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* problem;
    };
    const Case cases[] = {
        {"text", [](const std::string& p) { WriteFile(p, "not a sound at all"); },
         "is not a sound file libsndfile reads"},
        {"a WAV cut inside its header",
         [](const std::string& p) { WriteFile(p, std::string("RIFF\x24\0\0\0WAVEfmt ", 16)); },
         "is not a sound file libsndfile reads"},
        {"4000 samples a second",
         [](const std::string& p) {
             ASSERT_TRUE(WriteSound(p, std::vector<float>(4000), 4000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
         },
         "has a sample rate of 4000 Hz; a cassette recording needs 8000 to 192000 Hz"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / (std::string("refused") + std::to_string(&c - cases));
        c.make(path);
        CassetteSignal read;
        std::string problem;
        EXPECT_FALSE(ReadAudioTape(path.c_str(), read, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

} // namespace
