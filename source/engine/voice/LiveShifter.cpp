#include "LiveShifter.h"

#include "ShiftRatios.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace kstn
{

using RubberBand::RubberBandStretcher;

/*  How the two window modes map onto Rubber Band 3.1.2, which has no fixed-block live shifter.

    Both modes run the R3 engine with OptionWindowShort and OptionPitchHighConsistency.
    Measured at 48 kHz, stereo, 512-sample blocks, shifts of -5 ... +7 semitones:

    - R3, standard window: 0.11-0.14 CPU seconds per second of audio, and it holds back
      4100-6200 samples (80-108 ms with the prefill), beyond both our CPU and latency budgets.
    - R3, short window, default pitch mode: 0.045-0.06 CPU s/s, but it resamples on a different
      side of the stretch for upward and downward shifts. Its hold-back jumps from about 2600 to
      3900 samples as the ratio rises past 1, so one prefill would cost 1300 samples more for
      everybody, and every sweep through 1 would move the timing and click.
    - R3, short window, high-consistency pitch mode: 0.05-0.09 CPU s/s, a hold-back that
      stays within 2040-2632 samples however the ratio moves, and a delay that glides smoothly
      with the ratio (about +384 samples at -5 semitones, -448 at +7, against the delay at 1).
      (Those figures are for 512-sample blocks.)

    So both modes run that last setup. 3.1.2 has no shorter R3 window that keeps the separate
    formant scale (R2 ignores it), so the short window halves the block size instead.

    The block size decides how the work falls on the host's calls. The stretcher works one
    analysis hop at a time (about 256-384 input samples at 44.1 and 48 kHz, twice that at 96 kHz),
    and a hop's work cannot be split. With 512-sample blocks one shift() ran up to two hops and a
    host at 64-sample blocks met them all in every eighth call: measured at 48 kHz stereo,
    +4.9 semitones, 64-sample host blocks, the slowest 1 % of calls took 1.7 ms against a period of
    1.33 ms. With blocks no longer than a hop each shift() runs at most one hop, and those calls
    cost the same as a bare stretcher fed the host's blocks directly (1.0 ms on the same loaded
    machine, for blocks of 64, 128 and 256 alike). Smaller blocks also hold less audio in waiting:
    128-sample blocks take about 9 ms off the voice's delay against 512. Blocks of 64 would take
    1.3 ms more, but the voice's pitch scheduling looks back at most 31 blocks, which the delay
    would outgrow, so the block is 128 samples up to 50 kHz and grows with the rate from there
    (256 at 88.2 and 96 kHz) to keep the same span in time. */
int LiveShifter::stretcherOptionsFor (Options options)
{
    int result = RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner
        | RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionWindowShort
        | RubberBandStretcher::OptionPitchHighConsistency;

    result |= (options & OptionFormantPreserved) != 0 ? RubberBandStretcher::OptionFormantPreserved
                                                      : RubberBandStretcher::OptionFormantShifted;
    result |= (options & OptionChannelsTogether) != 0 ? RubberBandStretcher::OptionChannelsTogether
                                                      : RubberBandStretcher::OptionChannelsApart;
    return result;
}

int LiveShifter::blockSizeFor (Options options, int sampleRate)
{
    const int perRate = sampleRate <= 50000 ? 1 : (sampleRate <= 100000 ? 2 : 4);
    return ((options & OptionWindowMedium) != 0 ? 128 : 64) * perRate;
}

//==============================================================================
namespace
{
    // Hands the stretcher's own messages to our logger, so they are swallowed with ours.
    struct LoggerBridge final : public RubberBandStretcher::Logger
    {
        explicit LoggerBridge (std::shared_ptr<ShifterLogger> target)
            : destination (std::move (target))
        {
        }

        void log (const char* message) override
        {
            if (destination != nullptr)
                destination->log (message);
        }

        void log (const char* message, double value) override
        {
            if (destination != nullptr)
                destination->log (message, value);
        }

        void log (const char* message, double first, double second) override
        {
            if (destination != nullptr)
                destination->log (message, first, second);
        }

        std::shared_ptr<ShifterLogger> destination;
    };

    std::unique_ptr<RubberBandStretcher> makeStretcher (int sampleRate, int channels, int options, int blockSize,
                                                        std::shared_ptr<ShifterLogger> logger)
    {
        auto stretcher = std::make_unique<RubberBandStretcher> ((std::size_t) sampleRate, (std::size_t) channels,
                                                                std::make_shared<LoggerBridge> (std::move (logger)),
                                                                options, 1.0, 1.0);
        stretcher->setMaxProcessSize ((std::size_t) blockSize);
        return stretcher;
    }

    /** Feeds one block and takes all the output there is (into `out`, which is overwritten);
        returns the number of samples taken out. */
    long long runBlock (RubberBandStretcher& stretcher, const float* const* in, int blockSize, float* const* out,
                        int outLength)
    {
        stretcher.process (in, (std::size_t) blockSize, false);
        long long given = 0;

        for (int available = stretcher.available(); available > 0; available = stretcher.available())
            given += (long long) stretcher.retrieve (out, (std::size_t) std::min (available, outLength));

        return given;
    }

    /*  A new stretcher allocates as it meets its first output, its first non-silent input and
        each more extreme pitch ratio, so each one is run on noise through the ratios an octave
        either side before use (it must already be producing output when it meets them), then
        flushed with silence. Past an octave it may still allocate the first time.

        Its own reset() is no substitute for a new one: after extreme ratios it comes back up
        to ~250 samples later than a new stretcher, by an amount that depends on the ratios it
        met. Building and warming a new one gives the same timing after every reset.

        The stretcher's windows, and with them the input it takes before its first output, grow
        with the rate, so the stages last longer at higher rates: at 176.4 kHz the 48 kHz counts
        ended before any output came, and the first real pitch change allocated on the audio thread.

        Returns the samples the stretcher holds back afterwards. */
    long long warmUp (RubberBandStretcher& stretcher, int sampleRate, int channels, int blockSize)
    {
        struct Stage
        {
            double ratio;
            int blocks;
            bool noise;
        };

        constexpr Stage stages[] = {
            { 1.0, 6, true }, { 0.5, 4, true }, { 2.0, 4, true }, { 1.0, 4, true }, { 1.0, 8, false }
        };

        // Stage lengths count 512-sample steps at 48 kHz, whatever the block size.
        const int stageScale = (sampleRate + 47999) / 48000;
        const int blocksPerStep = (512 * stageScale + blockSize - 1) / blockSize;
        const int outLength = blockSize * 16;
        std::vector<float> in ((std::size_t) blockSize, 0.0f);
        std::vector<std::vector<float>> out ((std::size_t) channels, std::vector<float> ((std::size_t) outLength));
        std::vector<const float*> inPointers ((std::size_t) channels, in.data());
        std::vector<float*> outPointers;

        for (auto& buffer : out)
            outPointers.push_back (buffer.data());

        std::uint32_t state = 0x6a09e667u;
        long long taken = 0, given = 0;

        for (const auto& stage : stages)
        {
            stretcher.setPitchScale (stage.ratio);

            for (int i = 0; i < stage.blocks * blocksPerStep; ++i)
            {
                for (auto& sample : in)
                {
                    state = state * 1664525u + 1013904223u;
                    sample = stage.noise ? (float) (((double) (state >> 8) / 16777216.0 - 0.5) * 0.5) : 0.0f;
                }

                given += runBlock (stretcher, inPointers.data(), blockSize, outPointers.data(), outLength);
                taken += blockSize;
            }
        }

        return taken - given;
    }

    /*  The most the stretcher holds back (input taken minus output given) at block boundaries,
        after the warm-up, while the pitch walks to pseudo-random targets within an octave
        either side, at most 1.5 semitones per block, starting from 1 as the voice does. It
        depends on how the ratio moves, not on the signal or the channel count, so a mono
        probe stands for every layout. Walks of 20000 blocks at 44.1, 48 and 96 kHz, over the
        voice's range and over two octaves, never held back more than this probe finds. */
    long long probeHoldBack (int sampleRate, int stretcherOptions, int blockSize)
    {
        // As many blocks as 320 of 512 samples at 48 kHz, at any block size and rate.
        const int walkBlocks = 320 * ((512 * ((sampleRate + 47999) / 48000) + blockSize - 1) / blockSize);
        constexpr int blocksPerTarget = 8;
        constexpr double rangeSemitones = 12.0;

        auto probe = makeStretcher (sampleRate, 1, stretcherOptions, blockSize, nullptr);
        const long long heldAfterWarmUp = warmUp (*probe, sampleRate, 1, blockSize);

        const int outLength = blockSize * 16;
        std::vector<float> in ((std::size_t) blockSize), out ((std::size_t) outLength);
        const float* inPointer[] = { in.data() };
        float* outPointer[] = { out.data() };

        std::uint32_t noise = 0x2545f491u, walk = 0x9e3779b9u;
        double applied = 1.0, target = 1.0;
        long long held = heldAfterWarmUp, largest = heldAfterWarmUp;

        for (int block = 0; block < walkBlocks; ++block)
        {
            if (block % blocksPerTarget == 0)
            {
                walk = walk * 1664525u + 1013904223u;
                const double semitones = ((double) (walk >> 8) / 16777216.0 * 2.0 - 1.0) * rangeSemitones;
                target = quantiseRatio (std::pow (2.0, semitones / 12.0));
            }

            const double step = 12.0 * std::log2 (target / applied);
            applied = std::abs (step) <= 1.5
                ? target
                : quantiseRatio (applied * std::pow (2.0, std::copysign (1.5, step) / 12.0));
            probe->setPitchScale (applied);

            for (auto& sample : in)
            {
                noise = noise * 1664525u + 1013904223u;
                sample = (float) (((double) (noise >> 8) / 16777216.0 - 0.5) * 0.5);
            }

            held += blockSize - runBlock (*probe, inPointer, blockSize, outPointer, outLength);
            largest = std::max (largest, held);
        }

        return largest;
    }

    int prefillFor (int sampleRate, int stretcherOptions, int blockSize)
    {
        // Headroom over the largest hold-back seen, 0.7 ms at 44.1 and 48 kHz: long random walks at
        // every rate stayed within it. Should the stretcher ever hold back a few samples more, that
        // block comes out short, which the voice bridges.
        const int margin = 32 * ((sampleRate + 47999) / 48000);

        static std::map<std::tuple<int, int, int>, int> cache;
        static std::mutex cacheLock;

        const std::scoped_lock lock (cacheLock);
        const auto key = std::make_tuple (sampleRate, stretcherOptions, blockSize);

        if (const auto found = cache.find (key); found != cache.end())
            return found->second;

        const int value = (int) probeHoldBack (sampleRate, stretcherOptions, blockSize) + margin;
        cache.emplace (key, value);
        return value;
    }
} // namespace

//==============================================================================
LiveShifter::LiveShifter (std::size_t rate, std::size_t numChannels, std::shared_ptr<Logger> loggerToUse,
                          Options options)
    : logger (std::move (loggerToUse)),
      sampleRate ((int) std::clamp<std::size_t> (rate, 8000, 768000)),
      channels ((int) std::clamp<std::size_t> (numChannels, 1, 64)),
      blockSize (blockSizeFor (options, sampleRate)),
      stretcherOptions (stretcherOptionsFor (options))
{
    prefill = prefillFor (sampleRate, stretcherOptions, blockSize);

    int capacity = 1;
    while (capacity < prefill + 8 * blockSize + 8192)
        capacity *= 2;

    fifoMask = capacity - 1;
    fifo.assign ((std::size_t) channels, std::vector<float> ((std::size_t) capacity, 0.0f));
    retrievePointers.assign ((std::size_t) channels, nullptr);
}

LiveShifter::~LiveShifter() = default;

int LiveShifter::getBlockSize() const
{
    return blockSize;
}
int LiveShifter::getPrefill() const
{
    return prefill;
}

void LiveShifter::setPitchScale (double scale)
{
    // Within a quantisation step of 1 the stretcher runs at exactly 1. A ratio like 8191/8192 is a
    // shift of a fifth of a cent, inaudible alone, but the stretcher realises it as a delay that
    // creeps by (1 - ratio) samples per sample and jumps back by some 50 samples about once a
    // second (within +-28 samples of its mean at 44.1 and 48 kHz); against the dry path that is a
    // slowly sweeping comb. At exactly 1 its delay is a constant whole number of samples.
    pitchScale = std::abs (scale - 1.0) < 1.5 / 8192.0 ? 1.0 : scale;

    if (stretcher != nullptr)
        stretcher->setPitchScale (pitchScale);
}

void LiveShifter::setFormantScale (double scale)
{
    formantScale = scale;

    if (stretcher != nullptr)
        stretcher->setFormantScale (scale);
}

void LiveShifter::reset()
{
    stretcher.reset();
    stretcher = makeStretcher (sampleRate, channels, stretcherOptions, blockSize, logger);
    const long long held = warmUp (*stretcher, sampleRate, channels, blockSize);

    stretcher->setPitchScale (pitchScale);
    stretcher->setFormantScale (formantScale);

    // The stretcher holds `held` samples of silence now; topping that up to the prefill gives
    // the same delay after every reset.
    for (auto& ring : fifo)
        std::fill (ring.begin(), ring.end(), 0.0f);

    fifoRead = 0;
    fifoWrite = std::max<long long> (prefill - held, 0);
}

void LiveShifter::pullOutput()
{
    const long long capacity = fifoMask + 1;

    for (int available = stretcher->available(); available > 0; available = stretcher->available())
    {
        const long long space = capacity - (fifoWrite - fifoRead);
        const int start = (int) (fifoWrite & fifoMask);
        const auto wanted = (std::size_t) std::min ({ (long long) available, space, capacity - start });

        if (wanted == 0)
            break;

        for (int channel = 0; channel < channels; ++channel)
            retrievePointers[(std::size_t) channel] = fifo[(std::size_t) channel].data() + start;

        const auto got = stretcher->retrieve (retrievePointers.data(), wanted);

        if (got == 0)
            break;

        fifoWrite += (long long) got;
    }
}

void LiveShifter::shift (const float* const* input, float* const* output)
{
    if (stretcher == nullptr)
        reset();

    stretcher->process (input, (std::size_t) blockSize, false);
    pullOutput();

    const int delivered = (int) std::min<long long> (fifoWrite - fifoRead, blockSize);
    const int start = (int) (fifoRead & fifoMask);
    const int firstPart = std::min (delivered, fifoMask + 1 - start);

    for (int channel = 0; channel < channels; ++channel)
    {
        const float* ring = fifo[(std::size_t) channel].data();
        float* out = output[channel];

        std::copy (ring + start, ring + start + firstPart, out);
        std::copy (ring, ring + (delivered - firstPart), out + firstPart);
        std::fill (out + delivered, out + blockSize, 0.0f);
    }

    fifoRead += delivered;

    if (delivered < blockSize && logger != nullptr)
        logger->log ("insufficient data at output", (double) blockSize, (double) delivered);
}

} // namespace kstn
