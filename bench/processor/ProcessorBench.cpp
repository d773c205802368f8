// kestrion-bench: what the whole processor costs as a host drives it, side by side in one run with
// the floor (the bare stretcher at the same shift and options as our voice) and the open-source peer
// (the Rubber Band pitch-shifter plug-ins, measured by kestrion-bench-peer). Prints the tables and
// writes the same figures as JSON. Not a test: compare ratios within one run, the machine is shared.
//
//   kestrion-bench [--quick] [--live-only] [--json FILE]
//
// --quick measures 48 kHz stereo only (about a minute; the full run takes about seven). The JSON goes
// to kestrion-bench.json beside the program unless told otherwise.

#include "BenchSignals.h"
#include "Contenders.h"
#include "FloorRunner.h"
#include "LiveRun.h"

#include <malloc.h>

#include <cstdio>
#include <map>

namespace
{
using namespace kstn::bench;

// Both this untimed start and the piece length are also used by kestrion-bench-peer, so its runs
// cut the input the same way.
constexpr double prerollSeconds = 0.25; // run untimed first: the first blocks fill buffers and caches
constexpr double pieceSeconds = 0.25; // ours and the floor take turns on pieces this long
// Every CPU setup is measured at each of these host block sizes, together with a peer run per
// size.
constexpr int blockSizes[] = { 32, 64, 128, 512, 1024 };
// Only the short blocks are played live, the ones where the voice's shifter gets a thread of its
// own.
constexpr int liveBlockSizes[] = { 32, 64, 128 };
constexpr double liveSeconds = 4.0;

// Built once in main. loadAfter is filled in only after every measurement has run.
struct Plan
{
    bool quick = false;
    std::vector<double> rates;
    std::vector<int> channelCounts;
    double seconds = 3.0;
    int runs = 3;
    // Both loads are the one-minute load average from loadAverage.
    double loadBefore = 0.0, loadAfter = 0.0;
};

struct NamedScenario
{
    const char* name;
    // An empty apply leaves the processor at its default parameters.
    Scenario apply;
};

const std::vector<NamedScenario>& scenarios()
{
    // The order matters. front() must stay "default", because the live table, the block-time table
    // and defaultStereoRow pick it by that name, and main sorts rows by their index in this list.
    static const std::vector<NamedScenario> list {
        { "default", {} },
        { "all stages on",
          [] (KSTNProcessor& p)
          {
              setReal (p, "warble", 1.0f);
              setReal (p, "metal", 1.0f);
              setReal (p, "babble", 1.0f);
              setReal (p, "space", 1.0f);
          } },
        { "bypass", [] (KSTNProcessor& p) { setReal (p, "bypass", 1.0f); } },
        { "space 0 metal 0",
          [] (KSTNProcessor& p)
          {
              setReal (p, "space", 0.0f);
              setReal (p, "metal", 0.0f);
          } },
    };
    return list;
}

juce::DynamicObject::Ptr object()
{
    // The Ptr is reference counted. Passing .get() into a var shares the object with it.
    return new juce::DynamicObject();
}

juce::var failure (const juce::String& reason)
{
    auto result = object();
    result->setProperty ("error", reason);
    return result.get();
}

// The one-minute load average: the machine is shared, so the figures come with how busy it was.
double loadAverage()
{
    // getDoubleValue reads the leading number of the file, which is the one-minute figure.
    return juce::File ("/proc/loadavg").loadFileAsString().getDoubleValue();
}

void progress (const juce::String& text)
{
    std::fprintf (stderr, "%s\n", text.toRawUTF8());
}

//==============================================================================
// kestrion-bench-peer runs in its own process; what it prints is one JSON object.
juce::var runPeer (const juce::StringArray& arguments)
{
    // The peer program is looked for beside this executable, not on the path.
    const auto program =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("kestrion-bench-peer");
    if (! program.existsAsFile())
        return failure ("kestrion-bench-peer was not built (it needs the tests' host library)");

    juce::StringArray command { program.getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return failure ("kestrion-bench-peer did not start");

    const auto text = child.readAllProcessOutput();
    // readAllProcessOutput has already read to the end of the output. The wait only lets the child
    // exit, with a 60-second cap.
    child.waitForProcessToFinish (60000);
    // Parsing starts at the first '{', so any text printed before the JSON is skipped. Without a
    // '{' at all, indexOfChar gives -1 and the whole text is parsed.
    const auto parsed = juce::JSON::parse (text.substring (std::max (0, text.indexOfChar ('{'))));
    return parsed.isObject() ? parsed : failure ("kestrion-bench-peer printed no figures");
}

double peerFigure (const juce::var& peer, const char* variant, const char* name)
{
    const auto& figures = peer[variant];
    // A missing variant or figure, for example a failure object, reads as 0. cell prints 0 as "-",
    // and it makes oursOverPeer 0.
    return figures.hasProperty (name) ? (double) figures[name] : 0.0;
}

// Ours over the peer through the floor, which each process measured side by side with its own:
// (ours / floor) x (floor / peer), so that the two processes running at different moments of a
// shared machine cancel out. 0 when the peer was not measured.
double oursOverPeer (double oursOverFloor, const juce::var& peer, const char* variant)
{
    // For example, ours over the floor of 1.5 and floor over the peer of 0.8 give ours over the
    // peer of 1.2.
    return oursOverFloor * peerFigure (peer, variant, "floorOverPeer");
}

//==============================================================================
struct CpuRow
{
    juce::String scenario;
    double rate;
    int channels, block;
    // ours and floor are CPU seconds per second. oursWorst and floorWorst are the median of the
    // runs' slowest calls in microseconds, oursMax is the slowest call of any run, and floorRatio
    // is the median of ours over the floor per run.
    double ours, oursWorst, oursMax, floor, floorWorst, floorRatio;
    BlockTimes oursBlocks, floorBlocks; // thread CPU time of each block call, all runs pooled
    juce::var peer;
};

// One worst block per run; their median keeps a single stall of the shared machine (CPU time
// stolen from this virtual machine counts as ours) from standing for the plug-in.
struct Tally
{
    std::vector<double> perSecond, worst, ratio, threadBlocks;
    double max = 0.0;

    void add (const Cost& cost, double seconds, const Cost& floor)
    {
        perSecond.push_back (cost.seconds / seconds);
        worst.push_back (cost.worst);
        // The floor is kept away from zero, so a run with no floor time gives a huge ratio, not a
        // division by zero.
        ratio.push_back (cost.seconds / std::max (floor.seconds, 1e-12));
        // Unlike the median of worst, max keeps a single stall, which is why it gets its own
        // column in the JSON.
        max = std::max (max, cost.worst);
        threadBlocks.insert (threadBlocks.end(), cost.threadBlocks.begin(), cost.threadBlocks.end());
    }
};

// Every scenario and the floor take turns on the same pieces of the same input, run by run, so
// that whatever else the machine does weighs on all of them alike.
std::vector<CpuRow> measureCpu (double rate, int channels, int block, const Plan& plan, const Channels& signal,
                                const juce::var& peer)
{
    const auto blockLength = (std::size_t) block;
    // Preroll rounded down to whole blocks. At 48000 Hz with block 512 that is 12000 / 512 = 23
    // blocks, or 11776 samples.
    const auto timedFrom = (std::size_t) (prerollSeconds * rate) / blockLength * blockLength;
    // Pieces are whole blocks, at least one. At 48000 Hz they are 11776 samples at block 512 and
    // 11264 at block 1024.
    const auto pieceLength = std::max (blockLength, (std::size_t) (pieceSeconds * rate) / blockLength * blockLength);
    // Only whole blocks are ever processed. For 3.25 s at 48000 Hz (156000 samples) with block
    // 512, 144224 samples follow the preroll, 281 blocks run, and 143872 / 48000 = 2.997 s are
    // timed.
    const double timedSeconds = (double) ((signal[0].size() - timedFrom) / blockLength * blockLength) / rate;

    const auto& list = scenarios();
    std::vector<Tally> tallies (list.size());
    Tally floorTally;

    for (int run = 0; run < plan.runs; ++run)
    {
        // Every run builds fresh processors and a fresh floor, so each run pays its own preroll
        // and none inherits state from the last.
        std::vector<std::unique_ptr<ProcessorRunner>> processors;
        for (const auto& scenario : list)
            processors.push_back (std::make_unique<ProcessorRunner> (rate, channels, block, scenario.apply));
        FloorRunner floor (rate, channels, block, defaultSemitones);

        // The preroll runs untimed, so filling buffers and caches stays out of the figures.
        for (auto& processor : processors)
            processor->run (signal, 0, timedFrom, false);
        floor.run (signal, 0, timedFrom, false);

        // Within each piece, every scenario and then the floor process the same samples, so a busy
        // moment of the machine weighs on all of them alike.
        for (auto from = timedFrom; from < signal[0].size(); from += pieceLength)
        {
            const auto to = std::min (signal[0].size(), from + pieceLength);
            for (auto& processor : processors)
                processor->run (signal, from, to);
            floor.run (signal, from, to);
        }

        for (std::size_t i = 0; i < list.size(); ++i)
            tallies[i].add (processors[i]->cost, timedSeconds, floor.cost);
        // Tallying the floor against itself fills its perSecond, worst and threadBlocks. Its
        // ratio, always 1, is never read.
        floorTally.add (floor.cost, timedSeconds, floor.cost);
    }

    std::vector<CpuRow> rows;
    // Each scenario's row carries the same floor figures and the same peer object for this rate,
    // channel count and block.
    for (std::size_t i = 0; i < list.size(); ++i)
        rows.push_back ({ list[i].name, rate, channels, block, median (tallies[i].perSecond),
                          median (tallies[i].worst) * 1e6, tallies[i].max * 1e6, median (floorTally.perSecond),
                          median (floorTally.worst) * 1e6, median (tallies[i].ratio),
                          blockTimes (tallies[i].threadBlocks), blockTimes (floorTally.threadBlocks), peer });
    return rows;
}

//==============================================================================
struct PrepareRow
{
    double rate, first, firstCpu, cachedNew, cachedNewCpu, cachedSame, cachedSameCpu;
};

// Must run before anything else meets the rate: the per-rate measurements are cached per process.
PrepareRow measurePrepare (double rate)
{
    // Returns the wall time of one prepareToPlay at the rate and writes its process CPU time into
    // cpu.
    const auto timed = [rate] (KSTNProcessor& processor, double& cpu)
    {
        const double wall = wallSeconds(), start = processCpuSeconds();
        processor.prepareToPlay (rate, 512);
        cpu = processCpuSeconds() - start;
        return wallSeconds() - wall;
    };

    PrepareRow row { rate, 0, 0, 0, 0, 0, 0 };
    // At a rate this process has not met yet, this first prepare pays for the per-rate
    // measurements that later prepares find cached.
    KSTNProcessor first;
    row.first = timed (first, row.firstCpu);

    // More instances opening at the same rate: the median of several, as one can meet a busy moment.
    std::vector<double> walls, cpus;
    // Each instance is built and destroyed inside the loop, so the five prepares do not overlap.
    for (int i = 0; i < 5; ++i)
    {
        KSTNProcessor another;
        double cpu = 0.0;
        walls.push_back (timed (another, cpu));
        cpus.push_back (cpu);
    }
    row.cachedNew = median (walls);
    row.cachedNewCpu = median (cpus);

    // A host prepares again after playing, so the instance has audio in flight to clear.
    const auto signal = voiceLike (rate, 0.5, 2);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Half a second of voice-like audio, in whole 512-sample blocks, so the second prepare of
    // first has audio in flight to clear.
    for (std::size_t position = 0; position + 512 <= signal[0].size(); position += 512)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, signal[(std::size_t) channel].data() + position, 512);
        first.processBlock (buffer, midi);
    }
    row.cachedSame = timed (first, row.cachedSameCpu);
    return row;
}

// Heap bytes one instance holds after prepare, the process-wide caches already filled.
long instanceBytes (double rate, int block)
{
    const auto held = []
    {
        // Heap in use is the bytes taken from malloc's arenas (uordblks) plus those in mmapped
        // blocks (hblkhd). The difference is read while the processor is still alive.
        const auto info = mallinfo2();
        return (long) info.uordblks + (long) info.hblkhd;
    };
    const long before = held();
    auto processor = makeProcessor (rate, 2, block, {});
    return held() - before;
}

//==============================================================================
struct LatencyRow
{
    juce::String plugin;
    double rate, semitones;
    int reported, measured;
};

float sizeFor (double semitones)
{
    // Maps the shift onto size, with +7 semitones giving 1 and -5 giving -1. For example, 3.5
    // gives 0.5 and -2.5 gives -0.5.
    return (float) (semitones >= 0.0 ? semitones / 7.0 : semitones / 5.0);
}

// The shifted voice alone (no METAL or SPACE), fully wet, against noise bursts.
LatencyRow measureOurLatency (double rate, double semitones)
{
    constexpr int block = 512;
    // Only size, metal, space and mix are set. Everything else stays at its default.
    auto processor = makeProcessor (rate, 2, block,
                                    [semitones] (KSTNProcessor& p)
                                    {
                                        setReal (p, "size", sizeFor (semitones));
                                        setReal (p, "metal", 0.0f);
                                        setReal (p, "space", 0.0f);
                                        setReal (p, "mix", 1.0f);
                                    });

    const auto bursts = noiseBursts (rate, 4.0);
    std::vector<float> output (bursts.size(), 0.0f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Only whole blocks run, so the output after the last whole block stays zero.
    for (std::size_t position = 0; position + block <= bursts.size(); position += block)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, bursts.data() + position, block);
        processor->processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, output.begin() + (std::ptrdiff_t) position);
    }

    // Latency is reported after the run, at the settings that were played.
    return { "ours", rate, semitones, processor->getLatencySamples(),
             envelopeDelay (bursts, output, (int) (0.35 * rate), 0) };
}

//==============================================================================
struct InstanceFit
{
    int instances;
    double perInstance, peakPerInstanceUs;
    int byAverage, byPeak;
};

// Several instances at 48 kHz, 128-sample blocks, all started together as a host starts them, so
// that their shifter blocks fall on the same host blocks.
InstanceFit measureInstances (double seconds)
{
    constexpr double rate = 48000.0;
    // Eight instances of stereo at 128-sample blocks, all at default settings.
    constexpr int block = 128, count = 8;
    const auto signal = voiceLike (rate, prerollSeconds + seconds, 2);
    const auto timedFrom = (std::size_t) (prerollSeconds * rate) / block * block;

    std::vector<std::unique_ptr<ProcessorRunner>> runners;
    for (int i = 0; i < count; ++i)
        runners.push_back (std::make_unique<ProcessorRunner> (rate, 2, block, Scenario {}));

    std::vector<double> sums;
    double total = 0.0;
    for (std::size_t position = 0; position + block <= signal[0].size(); position += block)
    {
        double sum = 0.0;
        for (auto& runner : runners)
        {
            // The cost is reset before each block, so sum holds only this host block's time across
            // all eight instances.
            runner->cost = {};
            runner->run (signal, position, position + block);
            sum += runner->cost.seconds;
        }
        // Preroll blocks still run, to warm every instance, but they are left out of sums and
        // total.
        if (position >= timedFrom)
        {
            sums.push_back (sum);
            total += sum;
        }
    }

    std::sort (sums.begin(), sums.end());
    const double timedSeconds = (double) sums.size() * block / rate;
    // Average CPU seconds per second of audio for one instance. For example, a total of 0.24 s
    // over 3 s of audio for 8 instances gives 0.01.
    const double perInstance = total / count / timedSeconds;
    // The 99th-percentile host block, divided among the instances. With 1000 sums the index is
    // floor(0.99 * 999) = 989.
    const double peak = sums[(std::size_t) (0.99 * (double) (sums.size() - 1))] / count;
    // byAverage is how many such averages fit in one second, for example floor(1 / 0.03) = 33.
    // byPeak is how many peak shares fit in one 2666.7 us period.
    return { count, perInstance, peak * 1e6, (int) std::floor (1.0 / perInstance),
             (int) std::floor (block / rate / peak) };
}

//==============================================================================
juce::String cell (double value, const char* format)
{
    // Zero and negative values print as "-". That covers figures missing because the peer failed
    // or was never run.
    return value > 0.0 ? juce::String::formatted (format, value) : juce::String ("-");
}

const CpuRow* defaultStereoRow (const std::vector<CpuRow>& rows, double rate, int block)
{
    // Rates are compared exactly. A live rate with no CPU row, such as 88200 Hz or any rate under
    // --live-only, finds nothing and its floor and R3 columns print "-".
    for (const auto& row : rows)
        if (row.scenario == scenarios().front().name && row.channels == 2 && row.rate == rate && row.block == block)
            return &row;
    return nullptr;
}

void printLive (const std::vector<LiveFigures>& live, const std::vector<CpuRow>& rows)
{
    std::printf ("\nPlayed live: one call per period, paced by the clock, stereo, default settings, %.0f s each.\n"
                 "Short host blocks give the voice's shifter a thread of its own (worker); the audio thread's\n"
                 "CPU time per call (mean / p99 / worst us, p99 as a share of the period) is what must fit in\n"
                 "the period. Floor and R3 p99: the same block in the table above (their audio thread does it\n"
                 "all). CPU: the whole process, both threads, per second of audio. Missed: times the worker\n"
                 "fell behind (heard as a gap). The playing thread: %s.\n",
                 liveSeconds,
                 live.empty() || live.front().audioPriority == 0
                     ? "normal priority (no right to real-time scheduling here)"
                     : "real-time, as a host's audio thread");
    std::printf ("%6s %5s %7s | %6s %6s | %-8s %-8s | %-22s %5s | %8s | %8s | %10s %10s\n", "rate", "block", "period",
                 "worker", "missed", "latency", "measured", "ours audio thread", "p99", "wall p99", "CPU s/s",
                 "floor p99", "R3 p99");
    for (const auto& row : live)
    {
        // The block's period in microseconds. For example, 128 samples at 48000 Hz give 2666.7 us.
        const double period = 1.0e6 * row.block / row.rate;
        const auto* offline = defaultStereoRow (rows, row.rate, row.block);
        const double floorP99 = offline != nullptr ? offline->floorBlocks.p99Us : 0.0;
        const double r3P99 = offline != nullptr ? peerFigure (offline->peer, "r3", "blockP99Us") : 0.0;
        const auto share = [period] (double us)
        { return us > 0.0 ? juce::String::formatted ("%.0f (%.0f%%)", us, 100.0 * us / period) : juce::String ("-"); };
        const auto times = juce::String::formatted ("%.0f / %.0f / %.0f", row.audioThread.meanUs, row.audioThread.p99Us,
                                                    row.audioThread.worstUs);
        std::printf ("%6.0f %5d %7.0f | %6s %6d | %5.1f ms %5.1f ms | %-22s %4.0f%% | %8.0f | %8.4f | %10s %10s\n",
                     row.rate, row.block, period, row.worker ? "yes" : "no", row.missedDeadlines,
                     1000.0 * row.reportedLatency / row.rate, 1000.0 * row.measuredLatency / row.rate,
                     times.toRawUTF8(), 100.0 * row.audioThread.p99Us / period, row.wallP99Us, row.cpuPerSecond,
                     share (floorP99).toRawUTF8(), share (r3P99).toRawUTF8());
    }
}

std::vector<LiveFigures> playEveryLiveBlock (const Plan& plan)
{
    // 88.2 kHz too: the worker's margin is set per rate, and there the 75 ms ceiling bounds it.
    auto rates = plan.rates;
    // rates is a copy, so plan.rates keeps its own list. With the full list, 88200 goes in before
    // 96000. If 96000 is absent, find returns the end and 88200 is appended.
    if (! plan.quick)
        rates.insert (std::find (rates.begin(), rates.end(), 96000.0), 88200.0);
    std::vector<LiveFigures> live;
    for (const double rate : rates)
        for (const int block : liveBlockSizes)
        {
            progress ("live at " + juce::String (rate) + " Hz, block " + juce::String (block));
            live.push_back (playLive (rate, block, liveSeconds));
        }
    return live;
}

void printTable (const std::vector<CpuRow>& rows, const std::vector<LatencyRow>& latencies,
                 const std::vector<PrepareRow>& prepares, long bytes, const InstanceFit& fit, const Plan& plan,
                 const std::vector<LiveFigures>& live)
{
    std::printf (
        "CPU seconds per second of audio (process CPU time, median of %d runs of %.0f s) and the slowest\n"
        "processBlock call (median of the runs' slowest); floor = bare stretcher, R3/R2 = Rubber Band\n"
        "pitch-shifter plug-ins, all at +%.1f semitones on the same input; x = ours divided by theirs (for the\n"
        "plug-ins: ours/floor here times floor/plug-in measured side by side in kestrion-bench-peer).\n",
        plan.runs, plan.seconds, defaultSemitones);
    std::printf ("Machine: %d cores, load average %.1f before and %.1f after.\n\n", juce::SystemStats::getNumCpus(),
                 plan.loadBefore, plan.loadAfter);
    std::printf ("%-16s %6s %2s %5s | %8s %9s | %8s %7s | %8s %7s %9s | %8s %7s\n", "settings", "rate", "ch", "block",
                 "ours", "worst us", "floor", "x floor", "R3", "x R3", "worst us", "R2", "x R2");

    for (const auto& row : rows)
    {
        // Peer CPU figures come from the peer's process, so each is comparable with ours only
        // through the ratio computed next.
        const double r3 = peerFigure (row.peer, "r3", "cpuPerSecond"), r2 = peerFigure (row.peer, "r2", "cpuPerSecond");
        const double overR3 = oursOverPeer (row.floorRatio, row.peer, "r3"),
                     overR2 = oursOverPeer (row.floorRatio, row.peer, "r2");
        std::printf ("%-16s %6.0f %2d %5d | %8.4f %9.0f | %8.4f %7.2f | %8s %7s %9s | %8s %7s\n",
                     row.scenario.toRawUTF8(), row.rate, row.channels, row.block, row.ours, row.oursWorst, row.floor,
                     row.floorRatio, cell (r3, "%.4f").toRawUTF8(), cell (overR3, "%.2f").toRawUTF8(),
                     cell (peerFigure (row.peer, "r3", "worstBlockUs"), "%.0f").toRawUTF8(),
                     cell (r2, "%.4f").toRawUTF8(), cell (overR2, "%.2f").toRawUTF8());
    }

    std::printf ("\nThread CPU time of each block call (all runs pooled), default settings: mean / 99th percentile /\n"
                 "worst in microseconds, and the 99th percentile as a share of the block's period. A host's audio\n"
                 "thread must finish every block within its period.\n");
    std::printf ("%6s %2s %5s %7s | %-22s %5s | %-22s %5s | %-22s %5s | %-22s %5s\n", "rate", "ch", "block", "period",
                 "ours", "p99", "floor", "p99", "R3", "p99", "R2", "p99");

    for (const auto& row : rows)
    {
        // Only the default scenario appears in this table.
        if (row.scenario != scenarios().front().name)
            continue;

        const double period = 1.0e6 * row.block / row.rate;
        const auto times = [period] (const BlockTimes& t)
        {
            // A mean of zero or less is a missing figure, shown as dashes in both columns.
            if (t.meanUs <= 0.0)
                return juce::String::formatted ("%-22s %5s", "-", "-");
            const auto text = juce::String::formatted ("%.0f / %.0f / %.0f", t.meanUs, t.p99Us, t.worstUs);
            return juce::String::formatted ("%-22s %4.0f%%", text.toRawUTF8(), 100.0 * t.p99Us / period);
        };
        const auto peerTimes = [&] (const char* variant)
        {
            return times ({ peerFigure (row.peer, variant, "blockMeanUs"), peerFigure (row.peer, variant, "blockP99Us"),
                            peerFigure (row.peer, variant, "blockWorstUs") });
        };
        std::printf ("%6.0f %2d %5d %7.0f | %s | %s | %s | %s\n", row.rate, row.channels, row.block, period,
                     times (row.oursBlocks).toRawUTF8(), times (row.floorBlocks).toRawUTF8(),
                     peerTimes ("r3").toRawUTF8(), peerTimes ("r2").toRawUTF8());
    }

    printLive (live, rows);

    std::printf ("\nLatency, reported and measured (noise bursts, envelope correlation), stereo, 512-sample blocks:\n");
    std::printf ("%-7s %6s %7s | %9s %9s %6s | %8s %8s\n", "plugin", "rate", "shift", "reported", "measured", "diff",
                 "rep. ms", "meas. ms");
    for (const auto& row : latencies)
        std::printf ("%-7s %6.0f %+7.1f | %9d %9d %+6d | %8.1f %8.1f\n", row.plugin.toRawUTF8(), row.rate,
                     row.semitones, row.reported, row.measured, row.reported - row.measured,
                     1000.0 * row.reported / row.rate, 1000.0 * row.measured / row.rate);

    std::printf ("\nprepareToPlay, wall time (CPU time):\n");
    for (const auto& row : prepares)
        std::printf (
            "  %6.0f Hz: first at the rate %7.1f ms (%.1f), cached rate: new instance (median of 5) %6.1f ms (%.1f), "
            "same instance after playing %6.1f ms (%.1f)\n",
            row.rate, row.first * 1e3, row.firstCpu * 1e3, row.cachedNew * 1e3, row.cachedNewCpu * 1e3,
            row.cachedSame * 1e3, row.cachedSameCpu * 1e3);

    std::printf ("\nMemory one instance holds after prepare (48 kHz, block 512): %.1f KiB\n", bytes / 1024.0);
    std::printf ("Instances in one core at 48 kHz, 128-sample blocks (%d run together): %d by average CPU "
                 "(%.4f s/s each); %d by the peak block (%.0f us each in the 99th-percentile block of %.0f us)\n",
                 fit.instances, fit.byAverage, fit.perInstance, fit.byPeak, fit.peakPerInstanceUs,
                 128.0 / 48000.0 * 1e6);
}

juce::var toJson (const std::vector<LiveFigures>& live, const std::vector<CpuRow>& rows,
                  const std::vector<LatencyRow>& latencies, const std::vector<PrepareRow>& prepares, long bytes,
                  const InstanceFit& fit, const Plan& plan)
{
    auto root = object();
    root->setProperty ("quick", plan.quick);
    root->setProperty ("runs", plan.runs);
    root->setProperty ("secondsPerRun", plan.seconds);
    root->setProperty ("semitones", defaultSemitones);
    root->setProperty ("cores", juce::SystemStats::getNumCpus());
    root->setProperty ("loadAverageBefore", plan.loadBefore);
    root->setProperty ("loadAverageAfter", plan.loadAfter);

    juce::Array<juce::var> cpu;
    for (const auto& row : rows)
    {
        auto item = object();
        item->setProperty ("settings", row.scenario);
        item->setProperty ("rate", row.rate);
        item->setProperty ("channels", row.channels);
        item->setProperty ("block", row.block);
        item->setProperty ("cpuPerSecond", row.ours);
        item->setProperty ("worstBlockUs", row.oursWorst);
        item->setProperty ("maxBlockUs", row.oursMax);
        auto floor = object();
        floor->setProperty ("cpuPerSecond", row.floor);
        floor->setProperty ("worstBlockUs", row.floorWorst);
        floor->setProperty ("oursOverFloor", row.floorRatio);
        // The pairs hold copies of the Ptrs, which share the same objects, so these writes reach
        // item and floor.
        for (auto [target, times] : { std::pair { item, row.oursBlocks }, std::pair { floor, row.floorBlocks } })
        {
            target->setProperty ("blockMeanUs", times.meanUs);
            target->setProperty ("blockP99Us", times.p99Us);
            target->setProperty ("blockWorstUs", times.worstUs);
        }
        item->setProperty ("floor", floor.get());
        auto peer = object();
        for (const char* variant : { "r3", "r2" })
        {
            auto figures = row.peer[variant];
            // The peer object is shared by every scenario row of a setup, so it is cloned before
            // oursOverPeer is added. Failure objects have no cpuPerSecond and are passed through
            // unchanged.
            if (auto* figureObject = figures.getDynamicObject();
                figureObject != nullptr && figures.hasProperty ("cpuPerSecond"))
            {
                auto copy = figureObject->clone();
                copy->setProperty ("oursOverPeer", oursOverPeer (row.floorRatio, row.peer, variant));
                figures = copy.get();
            }
            peer->setProperty (variant, figures);
        }
        peer->setProperty ("floorCpuPerSecond",
                           row.peer["floorCpuPerSecond"]); // the floor beside the peer, in its process
        item->setProperty ("peer", peer.get());
        cpu.add (item.get());
    }
    root->setProperty ("cpu", cpu);

    juce::Array<juce::var> latency;
    for (const auto& row : latencies)
    {
        auto item = object();
        item->setProperty ("plugin", row.plugin);
        item->setProperty ("rate", row.rate);
        item->setProperty ("semitones", row.semitones);
        item->setProperty ("reportedSamples", row.reported);
        item->setProperty ("measuredSamples", row.measured);
        item->setProperty ("reportedMs", 1000.0 * row.reported / row.rate);
        item->setProperty ("measuredMs", 1000.0 * row.measured / row.rate);
        latency.add (item.get());
    }
    root->setProperty ("latency", latency);

    juce::Array<juce::var> played;
    for (const auto& row : live)
    {
        auto item = object();
        item->setProperty ("rate", row.rate);
        item->setProperty ("block", row.block);
        item->setProperty ("worker", row.worker);
        item->setProperty ("missedDeadlines", row.missedDeadlines);
        item->setProperty ("reportedLatency", row.reportedLatency);
        item->setProperty ("measuredLatency", row.measuredLatency);
        item->setProperty ("audioThreadMeanUs", row.audioThread.meanUs);
        item->setProperty ("audioThreadP99Us", row.audioThread.p99Us);
        item->setProperty ("audioThreadWorstUs", row.audioThread.worstUs);
        item->setProperty ("wallP99Us", row.wallP99Us);
        item->setProperty ("cpuPerSecond", row.cpuPerSecond);
        item->setProperty ("audioThreadPriority", row.audioPriority);
        played.add (item.get());
    }
    root->setProperty ("live", played);

    juce::Array<juce::var> prepare;
    for (const auto& row : prepares)
    {
        auto item = object();
        item->setProperty ("rate", row.rate);
        item->setProperty ("firstSeconds", row.first);
        item->setProperty ("firstCpuSeconds", row.firstCpu);
        item->setProperty ("cachedNewInstanceSeconds", row.cachedNew);
        item->setProperty ("cachedNewInstanceCpuSeconds", row.cachedNewCpu);
        item->setProperty ("cachedSameInstanceSeconds", row.cachedSame);
        item->setProperty ("cachedSameInstanceCpuSeconds", row.cachedSameCpu);
        prepare.add (item.get());
    }
    root->setProperty ("prepare", prepare);
    root->setProperty ("instanceBytes", (juce::int64) bytes);

    auto instances = object();
    instances->setProperty ("runTogether", fit.instances);
    instances->setProperty ("cpuPerSecondEach", fit.perInstance);
    instances->setProperty ("byAverageCpu", fit.byAverage);
    instances->setProperty ("peakBlockUsEach", fit.peakPerInstanceUs);
    instances->setProperty ("byPeakBlock", fit.byPeak);
    root->setProperty ("instancesPerCore48k128", instances.get());
    return root.get();
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::printf ("usage: kestrion-bench [--quick] [--live-only] [--json FILE]\n");
        return 0;
    }

    Plan plan;
    plan.quick = args.contains ("--quick");
    // The quick run covers one rate and stereo only, with 2 s runs in place of 3 s.
    plan.rates = plan.quick ? std::vector<double> { 48000.0 } : std::vector<double> { 44100.0, 48000.0, 96000.0 };
    plan.channelCounts = plan.quick ? std::vector<int> { 2 } : std::vector<int> { 2, 1 };
    plan.seconds = plan.quick ? 2.0 : 3.0;
    plan.runs = 3;
    plan.loadBefore = loadAverage();

    const int jsonIndex = args.indexOf ("--json");
    // A path given with --json is taken relative to the current folder. Otherwise the file goes
    // beside the executable.
    const auto jsonFile = jsonIndex >= 0 && jsonIndex + 1 < args.size()
        ? juce::File::getCurrentWorkingDirectory().getChildFile (args[jsonIndex + 1])
        : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("kestrion-bench.json");

    // --live-only: just the live table, without the figures it is compared with.
    if (args.contains ("--live-only"))
    {
        // With no CPU rows, the floor and R3 columns of the live table print "-".
        printLive (playEveryLiveBlock (plan), {});
        return 0;
    }

    // Prepare timings come first, because they must meet each rate before anything else in the
    // process does.
    std::vector<PrepareRow> prepares;
    for (const double rate : plan.rates)
    {
        progress ("prepare at " + juce::String (rate));
        prepares.push_back (measurePrepare (rate));
    }
    // Measured after every rate was prepared, so the process-wide caches it leaves out are already
    // filled.
    const long bytes = instanceBytes (48000.0, 512);

    std::vector<CpuRow> rows;
    for (const double rate : plan.rates)
        for (const int channels : plan.channelCounts)
        {
            // One input per rate and channel count is shared by every block size, and by the floor
            // inside each measurement.
            const auto signal = voiceLike (rate, prerollSeconds + plan.seconds, channels);
            for (const int block : blockSizes)
            {
                progress ("cpu at " + juce::String (rate) + " Hz, " + juce::String (channels) + " ch, block "
                          + juce::String (block));
                // The peer is run once for each setup, before ours is measured, and its figures
                // are attached to every scenario row of that setup.
                const auto peer =
                    runPeer ({ "cpu", "--rate", juce::String (rate), "--channels", juce::String (channels), "--block",
                               juce::String (block), "--seconds", juce::String (plan.seconds), "--runs",
                               juce::String (plan.runs), "--semitones", juce::String (defaultSemitones) });
                for (auto& row : measureCpu (rate, channels, block, plan, signal, peer))
                    rows.push_back (std::move (row));
            }
        }
    // The stable sort groups rows by scenario in list order while keeping rate, channel and block
    // order within each group. The index search always ends, because every row's name comes from
    // the list.
    std::stable_sort (rows.begin(), rows.end(),
                      [] (const CpuRow& a, const CpuRow& b)
                      {
                          const auto order = [] (const juce::String& name)
                          {
                              int index = 0;
                              while (scenarios()[(std::size_t) index].name != name)
                                  ++index;
                              return index;
                          };
                          return order (a.scenario) < order (b.scenario);
                      });

    std::vector<LatencyRow> latencies;
    for (const double rate : plan.rates)
    {
        progress ("latency at " + juce::String (rate));
        for (const double semitones : { -5.0, -2.5, 0.0, 3.5, 4.9, 7.0 })
            latencies.push_back (measureOurLatency (rate, semitones));

        // A variant whose entry is a failure object rather than an array adds no rows.
        const auto peer = runPeer ({ "latency", "--rate", juce::String (rate) });
        for (const char* variant : { "r3", "r2" })
            if (const auto* measured = peer[variant].getArray())
                for (const auto& row : *measured)
                    latencies.push_back ({ juce::String ("peer ") + variant, rate, (double) row["semitones"],
                                           (int) row["reported"], (int) row["measured"] });
    }

    const auto live = playEveryLiveBlock (plan);

    progress ("instances at 48 kHz, block 128");
    const auto fit = measureInstances (plan.seconds);
    // Read after every measurement, so the load before and after brackets the whole run.
    plan.loadAfter = loadAverage();

    printTable (rows, latencies, prepares, bytes, fit, plan, live);
    const auto json = toJson (live, rows, latencies, prepares, bytes, fit, plan);
    // The success line is printed only when the file was written. A failed write prints nothing
    // and still returns 0.
    if (jsonFile.replaceWithText (juce::JSON::toString (json)))
        std::printf ("\nThe same figures as JSON: %s\n", jsonFile.getFullPathName().toRawUTF8());
    return 0;
}
