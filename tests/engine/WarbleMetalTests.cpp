#include "common/EngineRig.h"

#include "engine/Voicing.h"
#include "engine/voice/ShiftRatios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

double wrapped (double radians)
{
    return std::remainder (radians, 2.0 * pi);
}

// The output's pitch, one reading per cycle, from its upward zero crossings.
struct PitchTrace
{
    std::vector<double> times, semitones;
};

PitchTrace pitchTrace (const float* y, int from, int to, double rate, double referenceHz)
{
    PitchTrace trace;
    double last = -1.0;
    for (int k = from + 1; k < to; ++k)
        if (y[k - 1] < 0.0f && y[k] >= 0.0f)
        {
            const double t = (k - 1 + y[k - 1] / (y[k - 1] - y[k])) / rate;
            if (last >= 0.0)
            {
                trace.times.push_back (0.5 * (t + last));
                trace.semitones.push_back (12.0 * std::log2 (1.0 / (t - last) / referenceHz));
            }
            last = t;
        }
    return trace;
}

// How often the trace swings up through its mean, per second.
double wobbleRate (const PitchTrace& trace)
{
    double mean = 0.0;
    for (const double s : trace.semitones)
        mean += s / (double) trace.semitones.size();
    std::vector<double> ups;
    for (size_t i = 1; i < trace.semitones.size(); ++i)
        if (trace.semitones[i - 1] < mean && trace.semitones[i] >= mean)
            ups.push_back (trace.times[i]);
    return ups.size() < 2 ? 0.0 : (double) (ups.size() - 1) / (ups.back() - ups.front());
}

// Peak phase deviation at 8 Hz of the component near `hz`: demodulated, averaged over 10 ms,
// unwrapped and detrended, then projected onto the sweep.
double phaseWobble (const float* y, int length, double hz, double rate)
{
    const int hop = (int) std::lround (rate * 0.01);
    std::vector<double> phase;
    for (int start = 0; start + hop <= length; start += hop)
    {
        std::complex<double> sum;
        for (int k = start; k < start + hop; ++k)
            sum += (double) y[k] * std::polar (1.0, -2.0 * pi * hz * k / rate);
        double p = std::arg (sum);
        if (! phase.empty())
            p = phase.back() + wrapped (p - phase.back());
        phase.push_back (p);
    }

    const double n = (double) phase.size();
    double st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0;
    for (size_t i = 0; i < phase.size(); ++i)
    {
        st += (double) i;
        sp += phase[i];
        stt += (double) i * (double) i;
        stp += (double) i * phase[i];
    }
    const double slope = (n * stp - st * sp) / (n * stt - st * st);
    const double offset = (sp - slope * st) / n;

    std::complex<double> projection;
    for (size_t i = 0; i < phase.size(); ++i)
        projection +=
            (phase[i] - offset - slope * (double) i) * std::polar (1.0, -2.0 * pi * 8.0 * (double) i * hop / rate);
    return 2.0 * std::abs (projection) / n;
}

TEST (Warble, FullWarbleWobblesThePitchBySemitoneAtEightHertz)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto settings = rig::plainVoice();
        settings.warble = 1.0f;
        auto engine = rig::prepared (rate, settings);
        const auto out = rig::run (*engine, rig::sine (300.0, rate, 2.0), 512, settings);

        const int from = engine->getLatency() + (int) (0.5 * rate);
        const auto trace = pitchTrace (out.getReadPointer (0), from, out.getNumSamples(), rate, 300.0);
        ASSERT_GT (trace.semitones.size(), 300u) << rate;
        const auto [low, high] = std::minmax_element (trace.semitones.begin(), trace.semitones.end());
        // The sweep's pitch ratio swings 1 ± (2^(1/12) - 1): +1 semitone up, about -1.06 down.
        EXPECT_NEAR (*high, 1.0, 0.1) << rate;
        EXPECT_NEAR (*low, 12.0 * std::log2 (2.0 - std::pow (2.0, 1.0 / 12.0)), 0.1) << rate;
        EXPECT_NEAR (wobbleRate (trace), 8.0, 0.1) << rate;
    }
}

TEST (Warble, VibratoFadesInOverTheFirstFivePercent)
{
    constexpr double rate = 48000.0, hz = 1000.0;
    const auto input = rig::sine (hz, rate, 2.0);
    std::vector<double> wobble;
    for (const float warble : { 0.02f, 0.05f })
    {
        auto settings = rig::plainVoice();
        settings.warble = warble;
        auto engine = rig::prepared (rate, settings);
        const auto out = rig::run (*engine, input, 512, settings);
        wobble.push_back (phaseWobble (out.getReadPointer (0) + engine->getLatency() + 24000, 48000, hz, rate));
    }

    // Fully wet, the sweep's delay of up to 2 (2^(w/12) - 1) / (16π / rate) samples swings the phase
    // by 2π hz (2^(w/12) - 1) / (16π); averaging over 10 ms takes 1 % off it.
    const auto swing = [&] (double w) { return hz * (std::pow (2.0, w / 12.0) - 1.0) / 8.0 * 0.9895; };
    EXPECT_NEAR (wobble[1] / swing (0.05), 1.0, 0.05);
    // At WARBLE 0.02 the vibrato of a 0.02-semitone sweep is mixed in at 0.4.
    EXPECT_NEAR (wobble[0] / swing (0.02), 0.4, 0.02);
}

TEST (Metal, RingSidebandsSitAtTheCarrier)
{
    constexpr double rate = 48000.0, hz = 700.0;
    const auto input = rig::sine (hz, rate, 1.6);
    struct Case
    {
        int type;
        float size;
        double carrier;
    };
    for (const auto c : { Case { 0, 0.7f, 99.8 }, // SMALL at its own SIZE
                          Case { 2, 1.0f, 110.0 * 200.0 / 90.0 }, // SYNTHETIC, +7 semitones
                          Case { 1, -0.8f, 80.0 }, // GIANT at its own SIZE
                          Case { 3, -1.0f, 65.0 }, // DEEP SPACE never goes below 65 Hz
                          Case { 3, 1.0f, 110.0 * 65.0 / 94.0 } })
    {
        auto settings = rig::plainVoice();
        settings.type = c.type;
        settings.size = c.size;
        settings.metal = 1.0f;
        auto engine = rig::prepared (rate, settings);
        const auto out = rig::run (*engine, input, 512, settings);

        const float* y = out.getReadPointer (0) + engine->getLatency() + (int) (0.3 * rate);
        const int length = (int) rate;
        const double voiceHz = hz * kstn::quantisedRatio (kstn::semitonesOf (c.size));
        const double upper = rig::peakFrequency (y, length, rate, voiceHz + 30.0, voiceHz + 400.0);
        const double lower = rig::peakFrequency (y, length, rate, voiceHz - 400.0, voiceHz - 30.0);
        EXPECT_NEAR ((upper - lower) / 2.0, c.carrier, 0.3) << c.type << " " << c.size;
        EXPECT_NEAR ((upper + lower) / 2.0, voiceHz, 0.3) << c.type << " " << c.size;
    }
}

// The ring modulator's carrier only turns while it is processed, so the carrier's phase after METAL
// comes back shows exactly how long it rested.
TEST (Metal, RingRestsFrom100MsAfterMetalReachesZeroAndRestartsAtOnce)
{
    constexpr double rate = 48000.0, hz = 600.0;
    constexpr int block = 128, offFrom = 100, offBlocks = 150;
    auto on = rig::plainVoice();
    on.size = 0.7f;
    on.metal = 1.0f;
    auto off = on;
    off.metal = 0.0f;
    const auto input = rig::sine (hz, rate, 1.6);

    auto steadyEngine = rig::prepared (rate, on, block);
    const auto steady = rig::run (*steadyEngine, input, block, on);
    auto pausedEngine = rig::prepared (rate, on, block);
    const auto paused = rig::run (*pausedEngine, input, block,
                                  [&] (int start)
                                  {
                                      const int b = start / block;
                                      return b >= offFrom && b < offFrom + offBlocks ? off : on;
                                  });

    const int from = (offFrom + offBlocks) * block + (int) (0.15 * rate), length = (int) (0.5 * rate);
    const double carrier = kstn::voicing::carrierHz (kstn::CreatureType::small, 0.7f);
    const double voiceHz = hz * kstn::quantisedRatio (kstn::semitonesOf (0.7f));
    const auto phaseShift = [&] (double at)
    {
        return std::arg (rig::toneAt (paused.getReadPointer (0) + from, length, at, rate)
                         / rig::toneAt (steady.getReadPointer (0) + from, length, at, rate));
    };

    // The ring runs for exactly 100 ms (4800 samples) of METAL 0 and rests for the rest of the pause.
    const double lag = 2.0 * pi * carrier * (offBlocks * block - 4800) / rate;
    EXPECT_NEAR (wrapped (phaseShift (voiceHz + carrier) + lag), 0.0, 0.1);
    EXPECT_NEAR (wrapped (phaseShift (voiceHz - carrier) - lag), 0.0, 0.1);
}

// The host's block size must not change the sound: the carrier turns the same way whether it is
// steady, gliding after a SIZE or TYPE move, or resting and restarting after METAL 0.
TEST (Metal, OutputDoesNotDependOnTheHostBlockSize)
{
    constexpr double rate = 48000.0;
    const auto input = rig::noise (rate, 2.0, 0.2f);
    const auto settingsAt = [&] (float metal)
    {
        return [metal] (int start)
        {
            auto s = rig::plainVoice();
            s.metal = start < 30000 || start >= 50000 ? metal : 0.0f;
            s.size = start < 20000 ? 0.0f : 0.8f;
            s.type = start < 60000 ? 0 : 2;
            return s;
        };
    };
    const auto difference = [&] (float metal, int block)
    {
        // Settings change only on multiples of 10000 samples, which every block size below meets.
        auto reference = rig::prepared (rate, settingsAt (metal) (0), 1000);
        const auto a = rig::run (*reference, input, 1000, settingsAt (metal));
        auto other = rig::prepared (rate, settingsAt (metal) (0), block);
        const auto b = rig::run (*other, input, block, settingsAt (metal));
        double signal = 0.0, error = 0.0;
        for (int k = 0; k < a.getNumSamples(); ++k)
        {
            signal += juce::square ((double) a.getSample (0, k));
            error += juce::square ((double) a.getSample (0, k) - b.getSample (0, k));
        }
        return 10.0 * std::log10 (error / signal);
    };

    // With METAL off the block size changes nothing (below -120 dB). With it on, a carrier whose phase
    // followed the blocks would differ by about the signal's own level; what remains is the automatic
    // level, which follows the voice once per sub-block and reaches the output through the ring's
    // square-root law (about -40 dB at block 1, -60 dB and below from block 16 up).
    for (const int block : { 1, 16, 250, 2000 })
    {
        EXPECT_LT (difference (0.0f, block), -120.0) << "block " << block;
        EXPECT_LT (difference (1.0f, block), -35.0) << "block " << block;
    }
}
}
