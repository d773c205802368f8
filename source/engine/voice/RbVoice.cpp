#include "RbVoice.h"

#include "ShiftRatios.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

namespace kstn
{

namespace
{
    std::atomic<int> measurementCount { 0 };

    std::unique_ptr<BlockShifter> makeLiveShifter (int sampleRate, int channels,
                                                   std::shared_ptr<LiveShifter::Logger> logger,
                                                   LiveShifter::Options options)
    {
        return std::make_unique<LiveShifter> ((std::size_t) sampleRate, (std::size_t) channels, std::move (logger),
                                              options);
    }

    // Shifter blocks between a block's entry and the moment its output is read.
    int lagFor (int delay, int blockSize)
    {
        const double blocksBehind = std::nearbyint ((double) (delay - blockSize - 8) / (double) blockSize);
        return (int) std::clamp (blocksBehind, 0.0, 31.0);
    }

    void zero (std::vector<std::vector<float>>& buffers)
    {
        for (auto& buffer : buffers)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
    }
} // namespace

RbVoice::RbVoice()
    : factory (makeLiveShifter)
{
}

RbVoice::RbVoice (ShifterFactory factoryToUse)
    : factory (std::move (factoryToUse)),
      sharesMeasurements (false)
{
}

RbVoice::~RbVoice() = default;

int RbVoice::delayMeasurements()
{
    return measurementCount.load();
}

void RbVoice::prepare (double newSampleRate, int numChannels, bool useShortWindow)
{
    worker.reset();
    workerMargin = 0;

    // Keyed by the shifter's block size too: a delay measured with another block size, or another
    // layer, would be wrong by the difference in their buffering.
    static std::map<std::tuple<int, int, bool, int>, int> cache;
    static std::mutex cacheLock;

    sampleRate = newSampleRate;
    channels = std::clamp (numChannels, 1, 2);
    shortWindow = useShortWindow;

    const int roundedRate = (int) std::lround (sampleRate);
    const LiveShifter::Options options = LiveShifter::OptionFormantPreserved | LiveShifter::OptionChannelsTogether
        | (shortWindow ? LiveShifter::OptionWindowShort : LiveShifter::OptionWindowMedium);

    logger = std::make_shared<QuietLogger>();
    shifter.reset();
    shifter = factory (roundedRate, channels, logger, options);

    blockSize = shifter->getBlockSize();
    blockIn.assign ((std::size_t) channels, std::vector<float> ((std::size_t) blockSize, 0.0f));
    blockOut.assign ((std::size_t) channels, std::vector<float> ((std::size_t) blockSize, 0.0f));
    blockInPointers.clear();
    blockOutPointers.clear();

    for (int channel = 0; channel < channels; ++channel)
    {
        blockInPointers.push_back (blockIn[(std::size_t) channel].data());
        blockOutPointers.push_back (blockOut[(std::size_t) channel].data());
    }

    ringSize = 1;
    while (ringSize < 4 * blockSize + 10240)
        ringSize *= 2;

    ringMask = ringSize - 1;
    inputRing.assign ((std::size_t) channels, std::vector<float> ((std::size_t) ringSize, 0.0f));
    outputRing.assign ((std::size_t) channels, std::vector<float> ((std::size_t) ringSize, 0.0f));

    ratioHistory.fill (1.0);

    // A shifter that starts afresh on every reset would lose what a warm-up taught it at the
    // reset that ends this prepare, and warming is most of what preparing costs.
    if (! shifter->resetStartsAfresh())
        warmUp();

    if (sharesMeasurements)
    {
        const std::scoped_lock lock (cacheLock);
        const auto key = std::make_tuple (roundedRate, channels, shortWindow, blockSize);
        auto found = cache.find (key);

        if (found == cache.end())
            found = cache.emplace (key, measureDelay()).first;

        delay = found->second;
    }
    else
    {
        delay = measureDelay();
    }

    lag = lagFor (delay, blockSize);
    reset();
}

void RbVoice::setFormantScale (double scale)
{
    formantScale = scale;

    // A worker owns the shifter while it runs; each block takes the scale along instead.
    if (shifter != nullptr && worker == nullptr)
        shifter->setFormantScale (scale);
}

void RbVoice::reset()
{
    if (shifter == nullptr)
        return;

    // The worker owns the shifter while it runs; a fresh one starts with the fresh shifter.
    const bool threaded = worker != nullptr;
    worker.reset();

    pitchRatio = 1.0;
    formantScale = 1.0;
    shifter->setPitchScale (1.0);
    shifter->setFormantScale (1.0);
    shifter->reset();
    appliedRatio = 1.0;
    ratioHistory.fill (1.0);
    historyIndex = 0;

    zero (blockIn);
    shifter->shift (blockInPointers.data(), blockOutPointers.data());

    zero (inputRing);
    zero (outputRing);
    inputWrite = shifterRead = outputRead = 0;
    outputWrite = blockSize + 8 + workerMargin;
    patchAt = patchCount = 0;
    collectAt = outputWrite;
    skippedBlocks = 0;
    workerBehind = false;

    if (threaded)
        worker = std::make_unique<ShiftWorker> (*shifter, *logger, channels, blockSize);
}

void RbVoice::startWorker (int margin)
{
    if (shifter == nullptr || worker != nullptr || margin <= 0)
        return;

    workerMargin = margin;
    delay += margin;
    lag = lagFor (delay, blockSize);

    // The output falls `margin` samples further behind, silent in between.
    for (auto& ring : outputRing)
        for (int k = 0; k < margin; ++k)
            ring[(std::size_t) ((outputWrite + k) & ringMask)] = 0.0f;

    outputWrite += margin;
    collectAt = outputWrite;
    worker = std::make_unique<ShiftWorker> (*shifter, *logger, channels, blockSize);
}

void RbVoice::warmUp()
{
    if (shifter == nullptr)
        return;

    // Every ratio the shifter may meet, including those next to its limits, so that anything
    // it sets up lazily for a ratio is set up here rather than on the audio thread.
    constexpr double step = 1.0 / 8192.0;
    constexpr double ratios[] = { 1.0,
                                  0.25,
                                  4.0,
                                  0.5,
                                  2.0,
                                  1.0 / 3.0,
                                  3.0,
                                  8.0 - step,
                                  8.0 - 3.0 * step,
                                  0.125 + step,
                                  0.125 + 3.0 * step,
                                  1.0 - step,
                                  1.0 + step,
                                  4.0 - step,
                                  4.0 - 3.0 * step,
                                  0.5 + step,
                                  0.5 + 3.0 * step,
                                  1.5 - step,
                                  5461.0 * step,
                                  1.0 };

    zero (blockIn);

    for (const double ratio : ratios)
    {
        shifter->setPitchScale (quantiseRatio (ratio));
        shifter->setFormantScale (1.0);

        for (int i = 0; i < 3; ++i)
            shifter->shift (blockInPointers.data(), blockOutPointers.data());
    }

    shifter->setPitchScale (1.0);
    pitchRatio = 1.0;
    formantScale = 1.0;
}

int RbVoice::measureDelay()
{
    ++measurementCount;

    delay = 0;
    reset();

    // Measured at the ratio that SIZE 0 requests, as the dry path meets the voice there; the
    // shifter runs that request at exactly 1, where its delay is a whole number of samples.
    pitchRatio = quantisedRatio (0.0);

    const int length = std::max (8 * blockSize, (int) (0.6 * sampleRate));

    if (length <= 0)
        return 0;

    std::vector<float> x ((std::size_t) length), y ((std::size_t) length);
    std::uint32_t state = 625341585u;

    for (auto& sample : x)
    {
        state = state * 1664525u + 1013904223u;
        sample = (float) (((double) (state >> 8) * (1.0 / 16777216.0) - 0.5) * 0.5);
    }

    constexpr int chunk = 128;
    std::vector<std::vector<float>> out ((std::size_t) channels, std::vector<float> (chunk));
    std::vector<const float*> inPointers ((std::size_t) channels);
    std::vector<float*> outPointers;

    for (auto& buffer : out)
        outPointers.push_back (buffer.data());

    for (int start = 0; start < length; start += chunk)
    {
        const int count = std::min (chunk, length - start);
        std::fill (inPointers.begin(), inPointers.end(), x.data() + start);
        process (inPointers.data(), outPointers.data(), count);
        std::copy (out[0].begin(), out[0].begin() + count, y.begin() + start);
    }

    const int maxLag = length < 32768 ? length / 2 : 16384;
    const int lagsToTry = maxLag < 2 ? 1 : maxLag;
    int best = 0;
    double bestSum = -std::numeric_limits<double>::infinity();

    for (int j = 0; j < lagsToTry; ++j)
    {
        double sum = 0.0;

        for (int k = maxLag; k < length; k += 3)
            sum += (double) x[(std::size_t) (k - j)] * (double) y[(std::size_t) k];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = j;
        }
    }

    return best;
}

void RbVoice::process (const float* const* input, float* const* output, int numSamples)
{
    if (shifter == nullptr)
    {
        for (int channel = 0; channel < channels; ++channel)
            std::fill (output[channel], output[channel] + std::max (numSamples, 0), 0.0f);

        return;
    }

    // Long calls run in pieces of at most one shifter block, which keeps the rings from
    // overflowing and gives the same output as one piece would.
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, blockSize);

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* in = input[channel] + done;
            float* ring = inputRing[(std::size_t) channel].data();

            for (int k = 0; k < count; ++k)
                ring[(inputWrite + k) & ringMask] = in[k];
        }

        inputWrite += count;

        while (inputWrite - shifterRead >= blockSize)
        {
            if (worker != nullptr)
                postShifterBlock();
            else
                runShifterBlock();
        }

        if (worker != nullptr)
            collectUpTo (outputRead + count);

        const int available = outputWrite - outputRead;
        const int copied = std::clamp (available, 0, count);

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* ring = outputRing[(std::size_t) channel].data();
            float* out = output[channel] + done;

            for (int k = 0; k < copied; ++k)
                out[k] = ring[(outputRead + k) & ringMask];

            std::fill (out + copied, out + count, 0.0f);
        }

        outputRead += copied;

        if (shifterRead > (1 << 30))
        {
            const int base = shifterRead & ~ringMask;
            shifterRead -= base;
            inputWrite -= base;
            outputRead -= base;
            outputWrite -= base;
            patchAt -= base;
            collectAt -= base;
        }

        done += count;
    }
}

// Moves the next shifter block of input out of the ring.
void RbVoice::takeInputBlock (std::vector<std::vector<float>>& block)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* ring = inputRing[(std::size_t) channel].data();
        float* samples = block[(std::size_t) channel].data();

        for (int k = 0; k < blockSize; ++k)
            samples[k] = ring[(shifterRead + k) & ringMask];
    }

    shifterRead += blockSize;
}

void RbVoice::runShifterBlock()
{
    takeInputBlock (blockIn);

    if (scheduleRatio())
        shifter->setPitchScale (appliedRatio);

    logger->lastGot = -1;
    shifter->shift (blockInPointers.data(), blockOutPointers.data());

    storeBlockOutput (blockOut, logger->lastGot);
    outputWrite += blockSize;
}

// Moves appliedRatio towards the request for the block about to run; true when it changed.
bool RbVoice::scheduleRatio()
{
    // The shifter's output of this block is heard `lag` blocks later, while what is heard now
    // entered `lag` blocks ago. A request that stays on one side of 1 goes to whichever of the
    // two lies further out; one that crosses 1 waits at 1 until the audio heard has crossed too.
    const double requested = pitchRatio;
    ratioHistory[(std::size_t) historyIndex] = requested;
    const double lagged = ratioHistory[(std::size_t) ((historyIndex - lag + 32) % 32)];
    historyIndex = (historyIndex + 1) % 32;

    double target = 1.0;

    if (requested >= 1.0 && lagged >= 1.0)
        target = requested;
    else if (requested <= 1.0 && lagged <= 1.0)
        target = lagged;
    else if (requested < 1.0 && lagged > 1.0)
        target = 1.0;
    else
        target = std::abs (std::log (lagged)) > std::abs (std::log (requested)) ? lagged : requested;

    if (target != appliedRatio)
    {
        const double semitones = 12.0 * std::log2 (target / appliedRatio);

        appliedRatio = std::abs (semitones) <= 1.5
            ? target
            : quantiseRatio (appliedRatio * std::pow (2.0, std::copysign (1.5, semitones) / 12.0));
        return true;
    }

    return false;
}

// Writes a block of the shifter's output at collectAt (outputWrite without a worker), mending
// the gap a short block before it left, and noting this block's own gap for the next one.
void RbVoice::storeBlockOutput (const std::vector<std::vector<float>>& block, int got)
{
    const int at = worker != nullptr ? collectAt : outputWrite;

    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = block[(std::size_t) channel].data();
        float* ring = outputRing[(std::size_t) channel].data();

        for (int k = 0; k < blockSize; ++k)
            ring[(at + k) & ringMask] = samples[k];
    }

    // A gap left by the previous block is bridged now that the sample after it exists.
    if (patchCount > 0)
    {
        if (patchAt >= outputRead)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                float* ring = outputRing[(std::size_t) channel].data();
                const float before = ring[(patchAt - 1) & ringMask];
                const float after = ring[(patchAt + patchCount) & ringMask];

                for (int k = 0; k < patchCount; ++k)
                    ring[(patchAt + k) & ringMask] =
                        before + (float) (k + 1) * (after - before) / (float) (patchCount + 1);
            }
        }

        patchCount = 0;
    }

    if (got > 0)
    {
        const int gap = blockSize - got;

        if (gap > 0 && gap < 9)
        {
            patchAt = at + got;
            patchCount = gap;
        }
    }
}

void RbVoice::postShifterBlock()
{
    pitchOwed = scheduleRatio() || pitchOwed;

    // The block's place in the output stays silent until its output arrives.
    for (auto& ring : outputRing)
        for (int k = 0; k < blockSize; ++k)
            ring[(std::size_t) ((outputWrite + k) & ringMask)] = 0.0f;

    outputWrite += blockSize;

    auto* job = worker->claim();

    if (job == nullptr)
    {
        // Eight blocks behind: this one is owed to the worker as silence, which keeps the
        // shifter's timing in step with the audio.
        shifterRead += blockSize;
        ++skippedBlocks;
        return;
    }

    takeInputBlock (job->input);
    job->pitchScale = appliedRatio;
    job->pitchChanged = pitchOwed;
    job->formantScale = formantScale;
    job->silentBlocksFirst = skippedBlocks;
    pitchOwed = false;
    skippedBlocks = 0;
    worker->post();
}

void RbVoice::collectUpTo (int position)
{
    using namespace std::chrono;

    // In real time a block's output is due (margin + 8) samples after its post, so a later one
    // would stall the host's audio thread: it is heard as silence and counted instead.
    const auto due = duration_cast<steady_clock::duration> (duration<double> ((workerMargin + 8) / sampleRate));

    while (worker->outstanding() > 0)
    {
        auto& job = worker->oldest();
        const int at = collectAt + job.silentBlocksFirst * blockSize;

        if (! worker->oldestFinished())
        {
            if (at >= position)
                return;

            const auto deadline =
                job.postedAt + (waitsForWorker ? duration_cast<steady_clock::duration> (seconds (1)) : due);

            if ((workerBehind && ! waitsForWorker) || ! worker->waitForOldest (deadline))
            {
                if (! workerBehind)
                    missedDeadlines.fetch_add (1, std::memory_order_relaxed);

                workerBehind = true;
                return;
            }
        }

        collectAt = at;
        storeBlockOutput (job.output, job.got);
        collectAt += blockSize;
        worker->release();
        workerBehind = false;
    }
}

} // namespace kstn
