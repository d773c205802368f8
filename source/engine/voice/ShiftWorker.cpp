#include "ShiftWorker.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kstn
{

namespace
{
    void relax() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    std::vector<std::vector<float>> buffers (int channels, int blockSize)
    {
        return std::vector<std::vector<float>> ((std::size_t) channels,
                                                std::vector<float> ((std::size_t) blockSize, 0.0f));
    }
} // namespace

ShiftWorker::ShiftWorker (BlockShifter& shifterToRun, QuietLogger& loggerToRead, int channels, int blockSizeToUse)
    : shifter (shifterToRun),
      logger (loggerToRead),
      jobs ((std::size_t) ringLength),
      silence (buffers (channels, blockSizeToUse))
{
    for (auto& job : jobs)
    {
        job.input = buffers (channels, blockSizeToUse);
        job.output = buffers (channels, blockSizeToUse);

        for (int channel = 0; channel < channels; ++channel)
        {
            job.inputPointers.push_back (job.input[(std::size_t) channel].data());
            job.outputPointers.push_back (job.output[(std::size_t) channel].data());
        }
    }

    for (const auto& buffer : silence)
        silencePointers.push_back (buffer.data());

    sem_init (&wake, 0, 0);
    thread = std::thread ([this] { run(); });
}

ShiftWorker::~ShiftWorker()
{
    quit.store (true, std::memory_order_release);
    sem_post (&wake);
    thread.join();
    sem_destroy (&wake);
}

ShiftWorker::Job* ShiftWorker::claim() noexcept
{
    return posted - released < ringLength ? &jobs[(std::size_t) (posted % ringLength)] : nullptr;
}

void ShiftWorker::post() noexcept
{
    // The first post tells the worker how the audio thread is scheduled (two calls that only read
    // the thread's own attributes, once per worker), so that it can follow.
    if (posted == 0)
    {
        sched_param parameters {};
        const int policy = sched_getscheduler (0);

        if ((policy == SCHED_FIFO || policy == SCHED_RR) && sched_getparam (0, &parameters) == 0)
            audioPriority.store (parameters.sched_priority, std::memory_order_relaxed);
    }

    jobs[(std::size_t) (posted % ringLength)].postedAt = std::chrono::steady_clock::now();
    ++posted;
    published.store (posted, std::memory_order_release);
    sem_post (&wake);
}

bool ShiftWorker::waitForOldest (std::chrono::steady_clock::time_point deadline) noexcept
{
    if (released == posted)
        return false;

    do
    {
        for (int i = 0; i < 64; ++i)
        {
            relax();

            if (finished.load (std::memory_order_acquire) > released)
                return true;
        }
    } while (std::chrono::steady_clock::now() < deadline);

    return finished.load (std::memory_order_acquire) > released;
}

void ShiftWorker::run()
{
    long long done = 0;

    for (;;)
    {
        while (sem_wait (&wake) != 0)
        {
        }

        if (quit.load (std::memory_order_acquire))
            return;

        followAudioThread();

        for (const auto upTo = published.load (std::memory_order_acquire); done < upTo; ++done)
        {
            runJob (jobs[(std::size_t) (done % ringLength)]);
            finished.store (done + 1, std::memory_order_release);

            if (quit.load (std::memory_order_acquire))
                return;
        }
    }
}

/*  A real-time audio thread gets a real-time worker one step below it: above every ordinary thread,
    so that a busy desktop cannot hold the voice back, and never able to take the core from the
    audio thread, which it would if it ran above a normally scheduled one (hosts without the right
    to real-time scheduling). Without that right the worker stays a normal thread like the host's. */
void ShiftWorker::followAudioThread()
{
    const int priority = audioPriority.load (std::memory_order_relaxed);

    if (priority == followedPriority)
        return;

    followedPriority = priority;
    sched_param parameters {};
    parameters.sched_priority = std::max (priority - 1, sched_get_priority_min (SCHED_FIFO));
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters);
}

void ShiftWorker::runJob (Job& job)
{
    shifter.setFormantScale (job.formantScale);

    for (int i = 0; i < job.silentBlocksFirst; ++i)
        shifter.shift (silencePointers.data(), job.outputPointers.data());

    if (job.pitchChanged)
        shifter.setPitchScale (job.pitchScale);

    logger.lastGot = -1;
    shifter.shift (job.inputPointers.data(), job.outputPointers.data());
    job.got = logger.lastGot;
}

} // namespace kstn
