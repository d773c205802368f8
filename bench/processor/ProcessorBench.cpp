// kestrion-bench: CPU cost of the whole processor as a host drives it, and the memory one instance holds.
// Prints figures; it is not a test. Compare ratios within one run: the machines are shared and noisy.

#include "core/PluginProcessor.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

struct Scenario
{
    const char* name;
    std::function<void (KSTNProcessor&)> apply;
};

void setReal (KSTNProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Figures
{
    double cpuPerSecond;   // CPU seconds per second of audio, median of the runs
    double worstBlockUs;   // slowest single processBlock call
};

Figures measure (const Scenario& scenario, double rate, int channels, int block, double seconds, int runs)
{
    std::vector<double> costs;
    double worst = 0.0;
    for (int run = 0; run < runs; ++run)
    {
        KSTNProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        scenario.apply (processor);
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        juce::Random random (1);
        const int blocks = (int) (seconds * rate / block);
        double total = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (c, k, 0.3f * std::sin ((float) (b * block + k) * 0.031f) + 0.05f * (random.nextFloat() - 0.5f));
            const double start = processSeconds();
            processor.processBlock (buffer, midi);
            const double spent = processSeconds() - start;
            total += spent;
            worst = std::max (worst, spent);
        }
        costs.push_back (total / (blocks * block / rate));
    }
    std::sort (costs.begin(), costs.end());
    return { costs[costs.size() / 2], worst * 1e6 };
}

long instanceBytes (double rate, int block)
{
    const auto before = mallinfo2().uordblks;
    auto processor = std::make_unique<KSTNProcessor>();
    processor->prepareToPlay (rate, block);
    const auto after = mallinfo2().uordblks;
    return (long) after - (long) before;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const bool quick = argc > 1 && juce::String (argv[1]) == "--quick";
    const double seconds = quick ? 2.0 : 8.0;
    const int runs = quick ? 1 : 3;

    const std::vector<Scenario> scenarios {
        { "default", [] (KSTNProcessor&) {} },
        { "all stages on", [] (KSTNProcessor& p) {
              setReal (p, "warble", 1.0f); setReal (p, "metal", 1.0f); setReal (p, "babble", 1.0f); setReal (p, "space", 1.0f); } },
        { "bypass", [] (KSTNProcessor& p) { setReal (p, "bypass", 1.0f); } },
        { "space 0, metal 0", [] (KSTNProcessor& p) { setReal (p, "space", 0.0f); setReal (p, "metal", 0.0f); } },
    };

    std::printf ("CPU seconds per second of audio (median of %d runs of %.0f s), worst processBlock call\n", runs, seconds);
    std::printf ("%-18s %8s %4s %6s %14s %14s\n", "settings", "rate", "ch", "block", "cpu s/s", "worst block us");
    for (const auto& scenario : scenarios)
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const int channels : { 2, 1 })
                for (const int block : { 64, 512 })
                {
                    if (quick && (rate != 48000.0 || channels != 2))
                        continue;
                    const auto f = measure (scenario, rate, channels, block, seconds, runs);
                    std::printf ("%-18s %8.0f %4d %6d %14.5f %14.1f\n", scenario.name, rate, channels, block, f.cpuPerSecond, f.worstBlockUs);
                }

    std::printf ("\nMemory held by one instance after prepare at 48 kHz, block 512: %.1f KiB\n", instanceBytes (48000.0, 512) / 1024.0);
    return 0;
}
