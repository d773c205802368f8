/*
 * Builds and drives processors for the benchmarks: makeProcessor() sets a mono or stereo layout,
 * applies an optional scenario and prepares the processor, and ProcessorRunner feeds a signal
 * through it block by block, adding each block's cost to its Cost.
 */
#include "Contenders.h"

namespace kstn::bench
{
void setReal (KSTNProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<KSTNProcessor> makeProcessor (double rate, int channels, int block, const Scenario& scenario, bool live)
{
    auto processor = std::make_unique<KSTNProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    // This runs after the layout is set and before prepareToPlay, so its settings are in place
    // when the processor prepares.
    if (scenario)
        scenario (*processor);
    processor->setNonRealtime (! live);
    processor->prepareToPlay (rate, block);
    return processor;
}

ProcessorRunner::ProcessorRunner (double rate, int channels, int blockSize, const Scenario& scenario)
    : plugin (makeProcessor (rate, channels, blockSize, scenario)),
      block (blockSize),
      buffer (channels, blockSize)
{
}

void ProcessorRunner::run (const Channels& signal, std::size_t from, std::size_t to, bool timed)
{
    // Only whole blocks: from 0 to 1000 with 256-frame blocks runs at 0, 256 and 512, then stops.
    // The timer covers processBlock, not the copying.
    for (auto position = from; position + (std::size_t) block <= to; position += (std::size_t) block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, signal[(std::size_t) channel].data() + position, block);

        const BlockTimer timer;
        plugin->processBlock (buffer, midi);
        timer.stop (cost, timed);
    }
}
}
