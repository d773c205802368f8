#pragma once

#include "BlockShifter.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace kstn
{

/**
    A fixed-block real-time pitch shifter with formant control, built on Rubber Band's
    RubberBandStretcher (R3 engine, real-time mode, time ratio 1).

    Every shift() call takes one block per channel and returns one block per channel. The
    stretcher takes input and hands out output in bursts of uneven size, so its output goes
    through a FIFO that starts each run with silence, enough that the FIFO and the stretcher
    together hold getPrefill() samples: the most the stretcher was seen to hold back, measured
    once per rate and setup per process by driving a probe over a wide range of pitch changes.
    Should the FIFO still run dry, the block is completed with zeros and reported to the logger
    as "insufficient data at output" with the wanted and the delivered sample counts.

    The stretcher is built and warmed by reset(), or by the first shift() when no reset() came
    first; building one is most of what a reset costs, so construction does not build one that a
    reset would throw away. Construction (the first for a rate, for the probe) and reset()
    allocate and take a few milliseconds; shift() and the setters allocate nothing for pitch
    scales within an octave either way.

    The block size is 128 samples up to 50 kHz, 256 up to 100 kHz and 512 above (half that with
    the short window): no longer than one of the stretcher's analysis hops, so that no shift() call
    runs more than one hop's work. A pitch scale within 1.5/8192 of 1 is run as exactly 1.
*/
class LiveShifter final : public BlockShifter
{
public:
    using Logger = ShifterLogger;

    /** Construction options; combine with |. */
    enum Option
    {
        OptionWindowShort = 0x00000000,
        OptionWindowMedium = 0x00100000,

        OptionFormantShifted = 0x00000000,
        OptionFormantPreserved = 0x01000000,

        OptionChannelsApart = 0x00000000,
        OptionChannelsTogether = 0x10000000
    };

    using Options = int;

    LiveShifter (std::size_t sampleRate, std::size_t channels, std::shared_ptr<Logger> logger, Options options);
    ~LiveShifter() override;

    LiveShifter (const LiveShifter&) = delete;
    LiveShifter& operator= (const LiveShifter&) = delete;

    int getBlockSize() const override;
    void setPitchScale (double scale) override;
    void setFormantScale (double scale) override;
    void reset() override;
    bool resetStartsAfresh() const override { return true; }
    void shift (const float* const* input, float* const* output) override;

    /** Samples held in reserve after every reset, in the FIFO and the stretcher together:
        within a few dozen samples of the delay at a pitch scale of 1. */
    int getPrefill() const;

    /** The stretcher option word and block size that a LiveShifter with these options uses
        (the sample rate rounded to an integer, as the constructor takes it). */
    static int stretcherOptionsFor (Options options);
    static int blockSizeFor (Options options, int sampleRate);

private:
    void pullOutput();

    std::shared_ptr<Logger> logger;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;

    int sampleRate = 48000;
    int channels = 1;
    int blockSize = 128;
    int stretcherOptions = 0;
    int prefill = 0;
    double pitchScale = 1.0;
    double formantScale = 0.0; // 0 lets the stretcher follow its formant option

    // Output FIFO, one ring per channel; positions are running counts, masked on access.
    std::vector<std::vector<float>> fifo;
    std::vector<float*> retrievePointers;
    int fifoMask = 0;
    long long fifoRead = 0;
    long long fifoWrite = 0;
};

} // namespace kstn
