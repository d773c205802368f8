// kestrion-bench-peer: measures the Rubber Band pitch-shifter plug-ins (R3 and R2) on the same input
// and at the same shift as kestrion-bench, side by side with the floor, and prints the figures as
// one JSON object. It is its
// own program because it holds JUCE's hosting classes, which the product library must never meet;
// kestrion-bench runs it and merges what it prints.
//
//   kestrion-bench-peer cpu --rate 48000 --channels 2 --block 512 --seconds 3 --runs 3 [--semitones 4.9]
//   kestrion-bench-peer latency --rate 48000
//
// --only r3 (or r2) measures one engine alone, for running under a profiler.

#include "BenchSignals.h"
#include "FloorRunner.h"
#include "PeerPlugin.h"

#include <iostream>
#include <map>

namespace
{
using namespace kstn::bench;

constexpr double prerollSeconds = 0.25; // as in kestrion-bench
constexpr double pieceSeconds = 0.25;

double argument (const juce::StringArray& args, const char* name, double fallback)
{
    const int index = args.indexOf (name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1].getDoubleValue() : fallback;
}

bool wanted (const juce::StringArray& args, const PeerVariant& variant)
{
    const int index = args.indexOf ("--only");
    return index < 0 || args[index + 1] == variant.key;
}

juce::var failure (const juce::String& reason)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("error", reason);
    return object;
}

// One peer plug-in driven the way a host drives it, like the runners of kestrion-bench.
class PeerRunner
{
public:
    PeerRunner (std::unique_ptr<juce::AudioPluginInstance> instance, int channels, int blockSize)
        : plugin (std::move (instance)),
          block (blockSize),
          buffer (std::max (channels, plugin->getTotalNumOutputChannels()), blockSize)
    {
    }

    /** Processes the host blocks that start in [from, to); timed unless `timed` is false. The
        output of channel 0 goes to `output` when given. */
    void run (const Channels& signal, std::size_t from, std::size_t to, bool timed = true,
              std::vector<float>* output = nullptr)
    {
        for (auto position = from; position + (std::size_t) block <= to; position += (std::size_t) block)
        {
            buffer.clear();
            for (std::size_t channel = 0; channel < signal.size(); ++channel)
                buffer.copyFrom ((int) channel, 0, signal[channel].data() + position, block);

            const BlockTimer timer;
            plugin->processBlock (buffer, midi);
            timer.stop (cost, timed);
            midi.clear();
            if (output != nullptr)
                std::copy_n (buffer.getReadPointer (0), block, output->begin() + (std::ptrdiff_t) position);
        }
    }

    juce::AudioPluginInstance& instance() { return *plugin; }
    Cost cost;

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Each run, the floor and the peer's engines take turns on the same pieces of the same input, so
// that floor / peer holds whatever the machine was doing; kestrion-bench measures ours / floor the
// same way and multiplies the two.
juce::var cpuFigures (PeerLoader& loader, const juce::StringArray& args)
{
    const double rate = argument (args, "--rate", 48000.0);
    const int channels = juce::jlimit (1, 2, (int) argument (args, "--channels", 2.0));
    const int block = (int) argument (args, "--block", 512.0);
    const double seconds = argument (args, "--seconds", 3.0);
    const int runs = std::max (1, (int) argument (args, "--runs", 3.0));
    const double semitones = argument (args, "--semitones", defaultSemitones);

    const auto signal = voiceLike (rate, prerollSeconds + seconds, channels);
    const auto blockLength = (std::size_t) block;
    const auto timedFrom = (std::size_t) (prerollSeconds * rate) / blockLength * blockLength;
    const auto pieceLength = std::max (blockLength, (std::size_t) (pieceSeconds * rate) / blockLength * blockLength);
    const double timedSeconds = (double) ((signal[0].size() - timedFrom) / blockLength * blockLength) / rate;

    struct Tally
    {
        juce::String uri, error;
        std::vector<double> perSecond, worst, floorOverPeer, threadBlocks;
    };
    std::map<juce::String, Tally> tallies;
    std::vector<double> floorPerSecond;

    for (int run = 0; run < runs; ++run)
    {
        FloorRunner floor (rate, channels, block, semitones);
        std::vector<std::pair<const PeerVariant*, std::unique_ptr<PeerRunner>>> peers;

        for (const auto& variant : peerVariants)
        {
            auto& tally = tallies[variant.key];
            if (! wanted (args, variant) || tally.error.isNotEmpty())
                continue;
            auto instance = loader.load (channels == 1 ? variant.monoUri : variant.stereoUri, rate, block, tally.error);
            if (instance == nullptr)
                continue;
            tally.uri = instance->getPluginDescription().fileOrIdentifier;
            setPeerShift (*instance, semitones);
            peers.emplace_back (&variant, std::make_unique<PeerRunner> (std::move (instance), channels, block));
        }

        floor.run (signal, 0, timedFrom, false);
        for (auto& peer : peers)
            peer.second->run (signal, 0, timedFrom, false);

        for (auto from = timedFrom; from < signal[0].size(); from += pieceLength)
        {
            const auto to = std::min (signal[0].size(), from + pieceLength);
            floor.run (signal, from, to);
            for (auto& peer : peers)
                peer.second->run (signal, from, to);
        }

        floorPerSecond.push_back (floor.cost.seconds / timedSeconds);
        for (auto& [variant, peer] : peers)
        {
            auto& tally = tallies[variant->key];
            tally.perSecond.push_back (peer->cost.seconds / timedSeconds);
            tally.worst.push_back (peer->cost.worst);
            tally.floorOverPeer.push_back (floor.cost.seconds / std::max (peer->cost.seconds, 1e-12));
            tally.threadBlocks.insert (tally.threadBlocks.end(), peer->cost.threadBlocks.begin(),
                                       peer->cost.threadBlocks.end());
        }
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("floorCpuPerSecond", median (floorPerSecond));
    for (const auto& variant : peerVariants)
    {
        if (! wanted (args, variant))
            continue;
        const auto& tally = tallies[variant.key];
        if (tally.perSecond.empty())
        {
            result->setProperty (variant.key, failure (tally.error));
            continue;
        }
        auto* figures = new juce::DynamicObject();
        figures->setProperty ("uri", tally.uri);
        figures->setProperty ("cpuPerSecond", median (tally.perSecond));
        figures->setProperty ("worstBlockUs", median (tally.worst) * 1.0e6); // as kestrion-bench reports ours
        figures->setProperty ("floorOverPeer", median (tally.floorOverPeer));
        const auto blocks = blockTimes (tally.threadBlocks);
        figures->setProperty ("blockMeanUs", blocks.meanUs); // thread CPU time of each processBlock, all runs pooled
        figures->setProperty ("blockP99Us", blocks.p99Us);
        figures->setProperty ("blockWorstUs", blocks.worstUs);
        result->setProperty (variant.key, figures);
    }
    return result;
}

juce::var latencyFigures (PeerLoader& loader, const juce::StringArray& args)
{
    const double rate = argument (args, "--rate", 48000.0);
    constexpr int block = 512;
    const auto bursts = noiseBursts (rate, 4.0);
    const Channels signal { bursts, bursts };

    auto* result = new juce::DynamicObject();
    for (const auto& variant : peerVariants)
    {
        if (! wanted (args, variant))
            continue;
        juce::Array<juce::var> rows;
        juce::String error;
        for (const double semitones : { -5.0, 0.0, 7.0 })
        {
            auto instance = loader.load (variant.stereoUri, rate, block, error);
            if (instance == nullptr)
                break;
            setPeerShift (*instance, semitones);
            PeerRunner peer (std::move (instance), 2, block);
            std::vector<float> output (bursts.size(), 0.0f);
            peer.run (signal, 0, bursts.size(), false, &output);

            auto* row = new juce::DynamicObject();
            row->setProperty ("semitones", semitones);
            row->setProperty ("reported", peer.instance().getLatencySamples());
            row->setProperty ("measured", envelopeDelay (bursts, output, (int) (0.35 * rate), 0));
            rows.add (row);
        }
        result->setProperty (variant.key, rows.isEmpty() ? failure (error) : juce::var (rows));
    }
    return result;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    PeerLoader loader;
    juce::var figures;
    if (args[0] == "cpu")
        figures = cpuFigures (loader, args);
    else if (args[0] == "latency")
        figures = latencyFigures (loader, args);
    else
    {
        std::cerr << "usage: kestrion-bench-peer cpu|latency --rate R [--channels C --block B --seconds S --runs N]\n";
        return 2;
    }

    std::cout << juce::JSON::toString (figures, true) << std::endl;
    return 0;
}
