#pragma once

// Our processor played in real time, as a live host plays it: one block per period, the calls paced
// by the clock, so that the voice's worker thread (which short host blocks get) works as it would.

#include "BenchSignals.h"

namespace kstn::bench
{
struct LiveFigures
{
    double rate;
    int block;
    bool worker; // the voice's shifter ran on its own thread
    int missedDeadlines; // times that thread fell behind the audio
    int reportedLatency, measuredLatency; // samples
    BlockTimes audioThread; // thread CPU time of each processBlock call
    double wallP99Us; // wall time of the 99th-percentile call, waits included
    double cpuPerSecond; // the whole process, every thread, per second of audio
    int audioPriority; // the playing thread's real-time priority, as a host's; 0 when not allowed
};

/** Plays `seconds` of noise bursts through a stereo processor at default settings, on a thread of
    real-time priority (as a host's audio thread) where the system allows it. */
LiveFigures playLive (double rate, int block, double seconds);
}
