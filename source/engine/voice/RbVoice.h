#pragma once

#include "BlockShifter.h"
#include "LiveShifter.h"
#include "QuietLogger.h"
#include "ShiftWorker.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kstn
{

/**
    The pitch and throat voice: runs the block shifter on sub-blocks of any length.

    Input collects in a ring until a whole shifter block is there; the shifter's output goes
    to a second ring that starts with blockSize + 8 samples of silence, so a sub-block can
    always be read. Pitch requests reach the shifter in step with the audio they belong to
    and at most 1.5 semitones per block; blocks that come out a few samples short are patched
    one block later. The voice's input-to-output delay, at the ratio SIZE 0 requests, is
    measured once per rate, channel count, window mode and shifter block size per process.

    With startWorker() the shifter runs on a thread of its own, one hand-over behind: the voice
    posts each block as it fills and reads its output `margin` samples later than it would have
    (see startWorker). That takes the stretcher's bursts off the caller's thread.

    prepare(), reset() and startWorker() allocate and may take a while; process() allocates
    nothing and takes no lock.
*/
class RbVoice
{
public:
    using ShifterFactory = std::function<std::unique_ptr<BlockShifter> (
        int sampleRate, int channels, std::shared_ptr<LiveShifter::Logger> logger, LiveShifter::Options options)>;

    RbVoice();

    /** Uses shifters made by `factory` instead of LiveShifter. Such a voice measures its delay on
        every prepare and keeps it to itself, so a stand-in never touches the process-wide figures. */
    explicit RbVoice (ShifterFactory factory);

    ~RbVoice();

    RbVoice (const RbVoice&) = delete;
    RbVoice& operator= (const RbVoice&) = delete;

    /** Runs the voice's shifter on its own thread from now on (see ShiftWorker), until the next
        prepare(). Output comes `margin` samples later, which getDelay() includes:
        a block's output is first read about (margin + 8) samples after its last input came, and
        that, in real time, is how long the worker has for it. Output the worker has not finished
        by then is heard as silence until it catches up (each time counted in getMissedDeadlines()),
        unless setWaitsForWorker (true).
        Call after prepare(); does nothing when a worker already runs or the margin is not positive. */
    void startWorker (int margin);
    bool hasWorker() const { return worker != nullptr; }

    /** For rendering faster than real time: process() waits for the worker however long it
        takes (up to a second per block) instead of giving up at the block's real-time deadline. */
    void setWaitsForWorker (bool shouldWait) { waitsForWorker = shouldWait; }

    /** How often the worker fell behind the audio; readable from any thread. */
    int getMissedDeadlines() const { return missedDeadlines.load (std::memory_order_relaxed); }

    void prepare (double sampleRate, int channels, bool shortWindow);
    void reset();

    /** One sub-block of any length; `input` and `output` may be the same arrays. */
    void process (const float* const* input, float* const* output, int numSamples);

    void warmUp();
    int measureDelay();

    /** The pitch request, a multiple of 1/8192 (see quantisedRatio); read at each shifter block. */
    void setPitchRatio (double ratio) { pitchRatio = ratio; }

    /** Stored and handed to the shifter at once (with a worker, along with the next block). */
    void setFormantScale (double scale);

    double getPitchRatio() const { return pitchRatio; }
    double getFormantScale() const { return formantScale; }
    double getAppliedRatio() const { return appliedRatio; }
    double getSampleRate() const { return sampleRate; }
    int getChannels() const { return channels; }
    bool isShortWindow() const { return shortWindow; }
    int getBlockSize() const { return blockSize; }
    int getLag() const { return lag; }

    /** Input-to-output delay in samples, known after prepare(). */
    int getDelay() const { return delay; }

    /** How many delay measurements have run in this process. */
    static int delayMeasurements();

private:
    void takeInputBlock (std::vector<std::vector<float>>& block);
    void runShifterBlock();
    bool scheduleRatio();
    void storeBlockOutput (const std::vector<std::vector<float>>& block, int got);
    void postShifterBlock();
    void collectUpTo (int position);

    ShifterFactory factory;
    bool sharesMeasurements = true;

    std::unique_ptr<BlockShifter> shifter;
    std::shared_ptr<QuietLogger> logger;

    double sampleRate = 48000.0;
    int channels = 2;
    bool shortWindow = false;
    int blockSize = 0;

    int ringSize = 0;
    int ringMask = 0;
    std::vector<std::vector<float>> inputRing, outputRing;
    int inputWrite = 0, shifterRead = 0, outputRead = 0, outputWrite = 0;

    std::vector<std::vector<float>> blockIn, blockOut;
    std::vector<const float*> blockInPointers;
    std::vector<float*> blockOutPointers;

    double pitchRatio = 1.0;
    double formantScale = 1.0;
    double appliedRatio = 1.0;
    std::array<double, 32> ratioHistory {};
    int historyIndex = 0;
    int lag = 0;
    int delay = 0;

    int patchAt = 0, patchCount = 0;

    std::unique_ptr<ShiftWorker> worker;
    int workerMargin = 0;
    int collectAt = 0; // where the oldest block still with the worker writes its output
    int skippedBlocks = 0; // blocks the worker had no room for, owed to it as silence
    bool waitsForWorker = false, workerBehind = false, pitchOwed = false;
    std::atomic<int> missedDeadlines { 0 };
};

} // namespace kstn
