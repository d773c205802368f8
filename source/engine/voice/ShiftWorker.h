#pragma once

#include "BlockShifter.h"
#include "QuietLogger.h"

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kstn
{

/**
    Runs a BlockShifter's blocks on a thread of its own, so that the stretcher's bursts of work
    (a whole analysis hop inside one block) land on another core instead of the host's audio thread.

    The audio thread claims a job, fills its input and scales, and posts it; the worker runs the
    jobs in order and marks them finished; the audio thread takes each finished job's output and
    releases it. Jobs sit in a fixed ring, so nothing is allocated after construction. Handing over
    is lock-free: the audio thread only stores atomics and posts a semaphore, which never blocks
    (and, on its first post, reads how it is scheduled).
    Waiting for a job is a bounded spin, and a job the ring has no room for is not lost: it runs as
    silence ahead of the next one, so the shifter's timing stays in step with the audio.

    While a worker runs, only the worker touches the shifter and the logger.
*/
class ShiftWorker
{
public:
    struct Job
    {
        std::vector<std::vector<float>> input, output;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;
        double pitchScale = 1.0, formantScale = 1.0;
        bool pitchChanged = false; // the shifter takes pitchScale before this block
        int silentBlocksFirst = 0; // blocks the ring had no room for, run as silence before this one
        int got = -1; // what the logger reported for a short block, or -1
        std::chrono::steady_clock::time_point postedAt {};
    };

    static constexpr int ringLength = 8;

    /** Starts the thread, at normal priority; from the first post on it follows the audio thread's
        scheduling (see followAudioThread). */
    ShiftWorker (BlockShifter& shifter, QuietLogger& logger, int channels, int blockSize);

    /** Finishes the job in hand, drops the rest and joins the thread. */
    ~ShiftWorker();

    ShiftWorker (const ShiftWorker&) = delete;
    ShiftWorker& operator= (const ShiftWorker&) = delete;

    // Audio thread ------------------------------------------------------------------------------

    /** The next free job, or nullptr when every job is posted and not yet released. */
    Job* claim() noexcept;

    /** Hands the claimed job to the worker. */
    void post() noexcept;

    /** Jobs posted and not yet released. */
    int outstanding() const noexcept { return (int) (posted - released); }

    /** True when the oldest outstanding job is finished. */
    bool oldestFinished() const noexcept
    {
        return released < posted && finished.load (std::memory_order_acquire) > released;
    }

    /** True when the oldest outstanding job is finished, spinning until `deadline` at the latest. */
    bool waitForOldest (std::chrono::steady_clock::time_point deadline) noexcept;

    /** The oldest outstanding job; its output is valid once waitForOldest() returned true. */
    Job& oldest() noexcept { return jobs[(std::size_t) (released % ringLength)]; }

    /** Done with the oldest job's output. */
    void release() noexcept { ++released; }

private:
    void run();
    void followAudioThread();
    void runJob (Job& job);

    BlockShifter& shifter;
    QuietLogger& logger;

    std::vector<Job> jobs;
    std::vector<std::vector<float>> silence;
    std::vector<const float*> silencePointers;

    // posted and released belong to the audio thread; finished to the worker.
    long long posted = 0, released = 0;
    std::atomic<long long> published { 0 }, finished { 0 };
    std::atomic<bool> quit { false };
    std::atomic<int> audioPriority { 0 }; // the audio thread's real-time priority, 0 when it has none
    int followedPriority = 0; // the worker's own copy
    sem_t wake {};
    std::thread thread;
};

} // namespace kstn
