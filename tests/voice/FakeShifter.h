#pragma once

#include "engine/voice/BlockShifter.h"
#include "engine/voice/RbVoice.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace kstn::testing
{

/** What a FakeShifter saw and what it is told to do; shared with the test after the voice owns the shifter. */
struct FakeShifterLog
{
    std::vector<double> scaleAtShift; // the pitch scale in effect at each shift() call
    std::map<int, int> shortBlocks; // shift() call index -> samples to deliver
    std::map<int, int> stalls; // shift() call index -> milliseconds it takes
    int shifts = 0;

    /** Forget everything seen so far; call indices start again at 0. */
    void restart()
    {
        scaleAtShift.clear();
        shortBlocks.clear();
        stalls.clear();
        shifts = 0;
    }
};

/**
    A block shifter that passes its input through a fixed delay without shifting, records the
    pitch scale of every block, and delivers chosen blocks short, reporting them like the real one.
*/
class FakeShifter final : public BlockShifter
{
public:
    FakeShifter (int blockSizeToUse, int numChannels, int delaySamples, std::shared_ptr<ShifterLogger> loggerToUse,
                 std::shared_ptr<FakeShifterLog> logToUse)
        : blockSize (blockSizeToUse),
          delay (delaySamples),
          logger (std::move (loggerToUse)),
          log (std::move (logToUse)),
          lines ((std::size_t) numChannels, std::vector<float> ((std::size_t) (delaySamples + blockSizeToUse), 0.0f))
    {
    }

    int getBlockSize() const override { return blockSize; }
    void setPitchScale (double scale) override { pitchScale = scale; }
    void setFormantScale (double) override {}

    void reset() override
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
    }

    void shift (const float* const* input, float* const* output) override
    {
        const int index = log->shifts++;
        log->scaleAtShift.push_back (pitchScale);

        if (const auto stall = log->stalls.find (index); stall != log->stalls.end())
            std::this_thread::sleep_for (std::chrono::milliseconds (stall->second));

        const auto scripted = log->shortBlocks.find (index);
        const int delivered = scripted != log->shortBlocks.end() ? scripted->second : blockSize;

        for (std::size_t channel = 0; channel < lines.size(); ++channel)
        {
            auto& line = lines[channel];
            std::copy (input[channel], input[channel] + blockSize, line.begin() + delay);

            for (int k = 0; k < blockSize; ++k)
                output[channel][k] = k < delivered ? line[(std::size_t) k] : 0.0f;

            std::copy (line.begin() + blockSize, line.end(), line.begin());
        }

        if (delivered < blockSize)
            logger->log ("insufficient data at output", (double) blockSize, (double) delivered);
    }

private:
    int blockSize;
    int delay;
    double pitchScale = 1.0;
    std::shared_ptr<ShifterLogger> logger;
    std::shared_ptr<FakeShifterLog> log;
    std::vector<std::vector<float>> lines;
};

/** A voice whose shifter is a FakeShifter with the given block size and pass-through delay. */
inline RbVoice makeFakeVoice (int blockSize, int delaySamples, std::shared_ptr<FakeShifterLog> log)
{
    return RbVoice (
        [=] (int, int channels, std::shared_ptr<LiveShifter::Logger> logger, LiveShifter::Options)
        { return std::make_unique<FakeShifter> (blockSize, channels, delaySamples, std::move (logger), log); });
}

} // namespace kstn::testing
