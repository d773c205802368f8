// Prints what the pitch-and-throat voice costs: CPU time against a bare stretcher doing the
// same shift, the time of a first and a cached prepare, and the latency at common rates.

#include "engine/voice/LiveShifter.h"
#include "engine/voice/PadDelays.h"
#include "engine/voice/RbVoice.h"
#include "engine/voice/ShiftRatios.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int hostBlock = 512;
constexpr double seconds = 6.0;
constexpr int repeats = 5;

// Both the bare stretcher (through stretcherOptionsFor) and the LiveShifter built for the prefill
// figure use these options, so the bare floor runs with the same stretcher options the voice is
// compared against.
constexpr kstn::LiveShifter::Options engineOptions = kstn::LiveShifter::OptionFormantPreserved
    | kstn::LiveShifter::OptionChannelsTogether | kstn::LiveShifter::OptionWindowMedium;

// Counts only CPU time charged to the calling thread, so time spent descheduled or waiting does
// not inflate the figures; wallSeconds is used alongside it where real elapsed time matters.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

double wallSeconds()
{
    // The steady clock's epoch is arbitrary, so only differences of two readings mean anything.
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A voice-like test signal: a buzzy 140 Hz tone under noise, in syllables.
std::vector<float> testSignal (double sampleRate, double length)
{
    std::vector<float> signal ((std::size_t) (sampleRate * length));
    // A fixed seed makes the noise, and so the whole test signal, identical on every run.
    std::uint32_t state = 12345u;
    double phase = 0.0;

    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        // Linear congruential step; unsigned overflow wraps, which makes it arithmetic modulo
        // 2^32.
        state = state * 1664525u + 1013904223u;
        const double t = (double) i / sampleRate;
        // Raised cosine between 0 and 1 at 4 Hz, giving four syllables a second that start from
        // silence at t = 0.
        const double syllable = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * 4.0 * t);
        phase += 140.0 / sampleRate;
        // Sawtooth from the fractional part of the phase, spanning -1 to 1; phase itself keeps
        // growing, but floor keeps the result in range.
        const double buzz = 2.0 * (phase - std::floor (phase)) - 1.0;
        // The top 24 bits scaled to [0, 1) and centred, so the hiss lies in [-0.5, 0.5).
        const double hiss = (double) (state >> 8) / 16777216.0 - 0.5;
        // At a syllable peak the sample stays within 0.3 + 0.025 = 0.325 in magnitude.
        signal[i] = (float) (syllable * (0.3 * buzz + 0.05 * hiss));
    }

    return signal;
}

// The shift at each moment: fixed, or SIZE swept over its whole range and back every 2 s.
struct Shift
{
    std::string name;
    std::function<double (double seconds)> semitonesAt;
};

// Each contender keeps its own state and processes the signal piece by piece when asked.
class BareStretcher
{
public:
    // Starts at 48 kHz stereo with time and pitch ratios of 1.0; the pitch is then set before
    // every block.
    BareStretcher()
        : stretcher ((std::size_t) rate, 2, kstn::LiveShifter::stretcherOptionsFor (engineOptions), 1.0, 1.0),
          left (8192),
          right (8192)
    {
        stretcher.setMaxProcessSize (hostBlock);
    }

    void run (const std::vector<float>& signal, std::size_t from, std::size_t to, const Shift& shift)
    {
        float* out[] = { left.data(), right.data() };

        for (std::size_t pos = from; pos + hostBlock <= to; pos += hostBlock)
        {
            // The shift is sampled once per host block, at its first sample.
            const double st = shift.semitonesAt ((double) pos / rate);
            stretcher.setPitchScale (kstn::quantisedRatio (st));
            stretcher.setFormantScale (kstn::formantScaleFor (st, kstn::CreatureType::small, false));

            // The mono test signal feeds both channels.
            const float* in[] = { signal.data() + pos, signal.data() + pos };
            stretcher.process (in, hostBlock, false);

            // Drains everything available after each block, at most 8192 samples a call to fit the
            // buffers; the output is overwritten and never read, only the work counts.
            for (int available = stretcher.available(); available > 0; available = stretcher.available())
                stretcher.retrieve (out, (std::size_t) std::min (available, 8192));
        }
    }

private:
    RubberBand::RubberBandStretcher stretcher;
    std::vector<float> left, right;
};

class VoiceRunner
{
public:
    explicit VoiceRunner (int subBlockToUse)
        : subBlock (subBlockToUse),
          left (hostBlock),
          right (hostBlock)
    {
        voice.prepare (rate, 2, false);
    }

    // Same block walk as the bare stretcher, but each host block is split into sub-blocks: 512
    // gives one process call per block, 128 gives four.
    void run (const std::vector<float>& signal, std::size_t from, std::size_t to, const Shift& shift)
    {
        for (std::size_t pos = from; pos + hostBlock <= to; pos += hostBlock)
        {
            for (int offset = 0; offset < hostBlock; offset += subBlock)
            {
                // The shift is re-sampled per sub-block, so the 128 runner follows a sweep in
                // finer steps than the others.
                const double st = shift.semitonesAt ((double) (pos + (std::size_t) offset) / rate);
                voice.setPitchRatio (kstn::quantisedRatio (st));
                voice.setFormantScale (kstn::formantScaleFor (st, kstn::CreatureType::small, false));

                const float* in[] = { signal.data() + pos + offset, signal.data() + pos + offset };
                // Each sub-block writes at its own offset in buffers one host block long, reused
                // for every block.
                float* out[] = { left.data() + offset, right.data() + offset };
                voice.process (in, out, subBlock);
            }
        }
    }

private:
    int subBlock;
    kstn::RbVoice voice;
    std::vector<float> left, right;
};

// The three contenders take turns on the same half-second pieces, so that whatever else the
// machine is doing weighs on all three alike; each pass gives one cost per contender.
void cpuFigures()
{
    constexpr double piece = 0.25;

    std::printf ("CPU seconds per second of audio, 48 kHz stereo, host blocks of %d, %d passes of %.0f s,\n"
                 "taking turns every %.2f s; median of the passes:\n",
                 hostBlock, repeats, seconds, piece);
    std::printf ("  %-22s %10s %12s %12s %12s %12s\n", "shift", "bare", "voice/512", "voice/128", "512 vs bare",
                 "128 vs bare");

    const auto signal = testSignal (rate, seconds);
    // Rounds a piece down to whole host blocks: 0.25 s at 48 kHz is 12000 samples, so 23 blocks of
    // 512 = 11776; the last piece of the 288000-sample signal is 5376 samples, of which only 10
    // full blocks are processed.
    const auto pieceLength = (std::size_t) (piece * rate) / hostBlock * hostBlock;

    const Shift shifts[] = {
        { "-5 semitones", [] (double) { return -5.0; } },
        { "none (8191/8192)", [] (double) { return 0.0; } },
        { "+2.1 semitones", [] (double) { return 2.1; } },
        { "+7 semitones", [] (double) { return 7.0; } },
        { "sweep -5..+7 per 2 s",
          [] (double t)
          {
              const double phase = std::fmod (t, 2.0);
              // Rises from -5 to +7 in the first second and falls back in the second; at t = 2.5,
              // phase 0.5 gives -5 + 6 = +1.
              return phase < 1.0 ? -5.0 + 12.0 * phase : 7.0 - 12.0 * (phase - 1.0);
          } },
    };

    // Sorts a copy and takes the upper middle element; with five passes, the third smallest.
    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    };

    for (const auto& shift : shifts)
    {
        std::vector<double> bare, at512, at128;

        for (int pass = 0; pass < repeats; ++pass)
        {
            // Fresh contenders each pass, so state from an earlier pass does not carry over, and
            // construction and prepare stay outside the timed code.
            BareStretcher floor;
            VoiceRunner voice512 (hostBlock), voice128 (128);
            double spent[3] {};

            for (std::size_t from = 0; from < signal.size(); from += pieceLength)
            {
                const auto to = std::min (signal.size(), from + pieceLength);
                double start = threadSeconds();
                floor.run (signal, from, to, shift);
                spent[0] += threadSeconds() - start;

                start = threadSeconds();
                voice512.run (signal, from, to, shift);
                spent[1] += threadSeconds() - start;

                start = threadSeconds();
                voice128.run (signal, from, to, shift);
                spent[2] += threadSeconds() - start;
            }

            // Dividing CPU seconds by the 6 s of audio gives a real-time load; 0.01 means one
            // percent of a core.
            bare.push_back (spent[0] / seconds);
            at512.push_back (spent[1] / seconds);
            at128.push_back (spent[2] / seconds);
        }

        const double b = median (bare), v512 = median (at512), v128 = median (at128);
        // Percent change against the bare floor: voice 0.012 against bare 0.010 prints +20.0%.
        std::printf ("  %-22s %10.4f %12.4f %12.4f %+11.1f%% %+11.1f%%\n", shift.name.c_str(), b, v512, v128,
                     100.0 * (v512 / b - 1.0), 100.0 * (v128 / b - 1.0));
    }
}

void prepareAndLatencyFigures()
{
    std::printf ("\nPrepare (voice delay and pads), then latency = voice delay + largest pad:\n");

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        double wall[2] {}, cpu[2] {};
        // One voice per rate is prepared twice, so the second prepare at the same rate gives the
        // cached figure.
        kstn::RbVoice voiceAtRate;
        kstn::PadDelays pads {};

        for (int pass = 0; pass < 2; ++pass)
        {
            const double wallStart = wallSeconds(), cpuStart = threadSeconds();
            voiceAtRate.prepare (sampleRate, 2, false);
            pads = kstn::measurePadDelays (sampleRate);
            wall[pass] = wallSeconds() - wallStart;
            cpu[pass] = threadSeconds() - cpuStart;
        }

        const int padMax = kstn::largestPad (pads);
        // For example, 2400 samples at 48 kHz would print as 50.0 ms.
        const int latency = voiceAtRate.getDelay() + padMax;
        // Built only to read its prefill; it is never run.
        kstn::LiveShifter shifter ((std::size_t) sampleRate, 2, nullptr, engineOptions);

        std::printf ("  %6.0f Hz: first prepare %.2f s wall (%.2f s CPU), cached %.3f s wall (%.3f s CPU)\n",
                     sampleRate, wall[0], cpu[0], wall[1], cpu[1]);
        std::printf ("            block %d, prefill %d, voice delay %d (lag %d), pads", voiceAtRate.getBlockSize(),
                     shifter.getPrefill(), voiceAtRate.getDelay(), voiceAtRate.getLag());

        for (const int pad : pads)
            std::printf (" %d", pad);

        std::printf ("\n            latency %d samples = %.1f ms (pad line needs %d)\n", latency,
                     1000.0 * latency / sampleRate, kstn::longestPadDelay (pads));
    }

    kstn::RbVoice quick;
    // Passing true instead of false gives the short-window figures printed below.
    quick.prepare (rate, 2, true);
    std::printf ("  short-window mode at 48 kHz: block %d, voice delay %d = %.1f ms\n", quick.getBlockSize(),
                 quick.getDelay(), 1000.0 * quick.getDelay() / rate);
}

} // namespace

int main()
{
    // Only the hex value comes from the code; the words after it are fixed text.
    std::printf ("Stretcher options 0x%08x (R3, real-time, short window, high-consistency pitch, formants preserved,"
                 " channels together)\n\n",
                 kstn::LiveShifter::stretcherOptionsFor (engineOptions));
    // Prepare and latency figures print before the longer CPU comparison.
    prepareAndLatencyFigures();
    std::printf ("\n");
    cpuFigures();
    return 0;
}
