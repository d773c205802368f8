/*
 * Runs a bare Rubber Band stretcher over the host blocks of a shared input, set up with the
 * voice's own stretcher options, quantised pitch ratio and formant scale. Each block's process
 * call and the draining of every output sample it makes are timed together as one call. The output
 * lands in a fixed scratch buffer and is thrown away, because only the cost is wanted.
 */
#include "FloorRunner.h"

#include "engine/voice/LiveShifter.h"
#include "engine/voice/ShiftRatios.h"

#include <rubberband/RubberBandStretcher.h>

namespace kstn::bench
{
FloorRunner::FloorRunner (double rate, int channels, int blockSize, double semitones)
    : block (blockSize),
      out ((std::size_t) channels, std::vector<float> (16384))
{
    // The options come from LiveShifter itself, so the floor follows whatever options the voice's
    // shifter uses.
    const int options = LiveShifter::stretcherOptionsFor (
        LiveShifter::OptionFormantPreserved | LiveShifter::OptionChannelsTogether | LiveShifter::OptionWindowMedium);
    stretcher = std::make_unique<RubberBand::RubberBandStretcher> ((std::size_t) rate, (std::size_t) channels, options,
                                                                   1.0, 1.0);
    // No process call here ever passes more than one host block.
    stretcher->setMaxProcessSize ((std::size_t) blockSize);
    stretcher->setPitchScale (quantisedRatio (semitones));
    stretcher->setFormantScale (formantScaleFor (semitones, kstn::CreatureType::small, false));

    inPointers.resize ((std::size_t) channels);
    for (auto& channel : out)
        outPointers.push_back (channel.data());
}

FloorRunner::~FloorRunner() = default;

void FloorRunner::run (const Channels& signal, std::size_t from, std::size_t to, bool timed)
{
    // Only whole blocks run. For example, from 0 to 1000 with block 512 processes one block at 0
    // and skips the 488-sample tail.
    for (auto position = from; position + (std::size_t) block <= to; position += (std::size_t) block)
    {
        for (std::size_t channel = 0; channel < inPointers.size(); ++channel)
            inPointers[channel] = signal[channel].data() + position;

        const BlockTimer timer;
        stretcher->process (inPointers.data(), (std::size_t) block, false);
        // The drain sits inside the timed region, so the cost of retrieving counts too. Each chunk
        // is capped at 16384 samples, the length of every scratch channel, so a retrieve never
        // writes past it.
        for (int available = stretcher->available(); available > 0; available = stretcher->available())
            stretcher->retrieve (outPointers.data(), (std::size_t) std::min (available, 16384));
        timer.stop (cost, timed);
    }
}
}
