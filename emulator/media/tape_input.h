// The Oric's tape input, as what it does to a sound: a high-pass that takes out an offset and
// slow drift, a low-pass against hiss, a comparator whose hysteresis follows the recording's
// loudness, and each change of level placed at the zero crossing that led to it. It turns a
// channel of samples into the cassette signal the machine plays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "media/cassette_signal.h"

// One channel, fed a sample at a time (in [-1, 1]) at its rate.
class InputStage {
  public:
    explicit InputStage(int rate)
        : cyclesPerSample_(double{CassetteCyclesPerSecond} / rate),
          highPass_(static_cast<float>(1.0 - 2.0 * M_PI * HighPassHz / rate)),
          lowPass_(rate >= 2 * LowPassHz ? static_cast<float>(1.0 - std::exp(-2.0 * M_PI * LowPassHz / rate))
                                         : 1.0f),
          envelopeDecay_(static_cast<float>(std::exp(-1.0 / (EnvelopeSeconds * rate)))),
          peakDecay_(static_cast<float>(std::exp(-1.0 / (PeakSeconds * rate)))) {}

    void Feed(float x) {
        high_ = x - previousIn_ + highPass_ * high_;
        previousIn_ = x;
        low_ += lowPass_ * (high_ - low_);
        const float y = low_;
        const float magnitude = std::fabs(y);
        envelope_ = std::max(magnitude, envelope_ * envelopeDecay_);
        peak_ = std::max(magnitude, peak_ * peakDecay_);
        energy_ += magnitude;
        // Where the sound crossed its middle since the last sample, to a fraction of a sample.
        if ((previous_ < 0) != (y < 0)) {
            const double at = static_cast<double>(n_) - 1 + previous_ / (previous_ - y);
            (y >= 0 ? lastUp_ : lastDown_) = at;
        }
        previous_ = y;
        const float threshold = std::max({Hysteresis * envelope_, PeakShare * peak_, Floor});
        if (state_ < 1 && y > threshold) Change(1, lastUp_);
        if (state_ != -1 && y < -threshold) Change(0, lastDown_);
        ++n_;
    }

    CassetteSignal Take() {
        signal_.End = std::max<uint32_t>(signal_.Edges.empty() ? 0 : signal_.Edges.back(), Cycle(n_));
        return std::move(signal_);
    }

    double Energy() const { return energy_; }

  private:
    static constexpr double HighPassHz = 50;
    static constexpr int LowPassHz = 8000;
    static constexpr double EnvelopeSeconds = 0.01;
    static constexpr double PeakSeconds = 3;
    static constexpr float Hysteresis = 0.3f;
    static constexpr float PeakShare = 0.1f;
    static constexpr float Floor = 0.002f; // -54 dB of full scale: quieter is silence

    uint32_t Cycle(double sample) const {
        const double cycle = std::max(0.0, sample) * cyclesPerSample_;
        return static_cast<uint32_t>(std::min<double>(std::lround(cycle), CassetteMaxCycles));
    }

    void Change(int level, double at) {
        // The first level heard is where the tape starts: it is no change.
        if (state_ == -2) {
            signal_.FirstLevel = static_cast<uint8_t>(level);
            state_ = level ? 1 : -1;
            return;
        }
        uint32_t cycle = Cycle(at);
        if (!signal_.Edges.empty() && cycle <= signal_.Edges.back()) cycle = signal_.Edges.back() + 1;
        signal_.Edges.push_back(cycle);
        state_ = level ? 1 : -1;
    }

    double cyclesPerSample_;
    float highPass_, lowPass_, envelopeDecay_, peakDecay_;
    float previousIn_ = 0, high_ = 0, low_ = 0;
    float envelope_ = 0, peak_ = 0;
    float previous_ = 0;
    double lastUp_ = 0, lastDown_ = 0;
    double energy_ = 0;
    int state_ = -2; // -2 before the first level, then -1 low, 1 high
    uint64_t n_ = 0;
    CassetteSignal signal_;
};
