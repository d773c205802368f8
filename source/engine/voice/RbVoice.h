#pragma once

#include "BlockShifter.h"
#include "LiveShifter.h"
#include "QuietLogger.h"

#include <array>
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

    prepare() and reset() allocate and may take a while; process() allocates nothing and
    takes no lock.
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

    void prepare (double sampleRate, int channels, bool shortWindow);
    void reset();

    /** One sub-block of any length; `input` and `output` may be the same arrays. */
    void process (const float* const* input, float* const* output, int numSamples);

    void warmUp();
    int measureDelay();

    /** The pitch request, a multiple of 1/8192 (see quantisedRatio); read at each shifter block. */
    void setPitchRatio (double ratio) { pitchRatio = ratio; }

    /** Stored and handed to the shifter at once. */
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
    void runShifterBlock();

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
};

} // namespace kstn
