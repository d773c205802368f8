/*
 * Plays a stereo processor in real time. Each block is released at its clock deadline, processed,
 * and timed both as thread CPU time and as wall time. The run ends with the worker's state, the
 * reported and measured latency, and the whole process's CPU per second of audio. playLive runs
 * all of this on a fresh thread that it first tries to raise to FIFO scheduling, and it records
 * whether that worked.
 */
#include "LiveRun.h"

#include "Contenders.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace kstn::bench
{
namespace
{
    LiveFigures play (double rate, int block, double seconds)
    {
        auto processor = makeProcessor (rate, 2, block, {}, true);
        const auto input = noiseBursts (rate, seconds);
        const auto blocks = input.size() / (std::size_t) block;
        // The untimed opening is counted in whole blocks. For example, at 48000 Hz with block 128
        // it is 12000 / 128 = 93 blocks.
        const auto skipped = (std::size_t) (0.25 * rate) / (std::size_t) block; // the first calls fill caches

        std::vector<float> output (input.size(), 0.0f);
        std::vector<double> threadTimes, wallTimes;
        threadTimes.reserve (blocks);
        wallTimes.reserve (blocks);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration<double> (block / rate);
        const auto start = clock::now();
        double processAtSkip = processCpuSeconds();

        for (std::size_t i = 0; i < blocks; ++i)
        {
            // Each deadline is start plus i periods, so one late call does not push the later ones
            // back. A call that overruns is followed at once by the next.
            std::this_thread::sleep_until (start + std::chrono::duration_cast<clock::duration> (period * (double) i));

            const auto position = i * (std::size_t) block;
            // The one noise channel feeds both channels.
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input.data() + position, block);

            // The process CPU baseline is reset at the first timed block, so cpuPerSecond covers
            // the same blocks as timedSeconds.
            if (i == skipped)
                processAtSkip = processCpuSeconds();

            const auto wallStart = clock::now();
            const double threadStart = threadCpuSeconds();
            processor->processBlock (buffer, midi);
            const double threadSpent = threadCpuSeconds() - threadStart;
            const double wallSpent = std::chrono::duration<double> (clock::now() - wallStart).count();

            std::copy_n (buffer.getReadPointer (0), block, output.begin() + (std::ptrdiff_t) position);
            if (i >= skipped)
            {
                threadTimes.push_back (threadSpent);
                wallTimes.push_back (wallSpent);
            }
        }

        // For example, 4 s at 48000 Hz with block 128 gives 1500 blocks. With 93 skipped, 1407 *
        // 128 / 48000 = 3.752 s are timed.
        const double timedSeconds = (double) (blocks - skipped) * block / rate;
        // The worker figures are read after the whole run, once the processor has played every
        // block.
        const auto worker = processor->getVoiceWorker();
        return { rate,
                 block,
                 worker.running,
                 worker.missedDeadlines,
                 processor->getLatencySamples(),
                 envelopeDelay (input, output, (int) (0.35 * rate), 0),
                 blockTimes (threadTimes),
                 blockTimes (wallTimes).p99Us,
                 (processCpuSeconds() - processAtSkip) / timedSeconds,
                 0 };
    }

    // What audio servers commonly give their clients' audio threads.
    constexpr int hostAudioPriority = 70;
}

LiveFigures playLive (double rate, int block, double seconds)
{
    LiveFigures figures {};
    std::thread audio (
        [&]
        {
            sched_param parameters {};
            parameters.sched_priority = hostAudioPriority;
            // A zero return means FIFO scheduling was granted. On failure, for example without the
            // right to it, the thread keeps normal priority and audioPriority is recorded as 0.
            const bool realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
            figures = play (rate, block, seconds);
            figures.audioPriority = realtime ? hostAudioPriority : 0;
        });
    // The lambda writes figures by reference, so the join must come before it is returned.
    audio.join();
    return figures;
}
}
