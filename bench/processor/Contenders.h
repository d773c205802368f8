#pragma once

// Our processor driven the way a host drives it: the same input as the floor and the peer, in
// host blocks, with the CPU time of every block call recorded.

#include "BenchSignals.h"
#include "core/PluginProcessor.h"

#include <functional>
#include <memory>

namespace kstn::bench
{
using Scenario = std::function<void (KSTNProcessor&)>;

/** Sets a parameter in its own units, as the editor or a host would. */
void setReal (KSTNProcessor& processor, const char* id, float value);

/** A processor with the mono or stereo layout, the scenario applied, prepared at the rate. Unless
    `live`, it is told that it renders offline, as the tables that run faster than real time need: it
    then keeps its voice on the calling thread at every block size. */
std::unique_ptr<KSTNProcessor> makeProcessor (double rate, int channels, int block, const Scenario& scenario,
                                              bool live = false);

class ProcessorRunner
{
public:
    ProcessorRunner (double rate, int channels, int block, const Scenario& scenario);

    /** Processes the host blocks that start in [from, to); timed unless `timed` is false. */
    void run (const Channels& signal, std::size_t from, std::size_t to, bool timed = true);

    KSTNProcessor& processor() { return *plugin; }
    Cost cost;

private:
    std::unique_ptr<KSTNProcessor> plugin;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
}
