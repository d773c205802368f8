#pragma once

#include "AudioThreadGuard.h"

#include <string>
#include <vector>

// Reads the call stacks the audio-thread guard recorded and says whose call each one was.
namespace audio
{
struct Frame
{
    std::string binary; // file of the loaded object
    std::string function; // from the binary's own symbol table, so private functions are named too
};

std::vector<Frame> framesOf (const Violation& violation);

// One line per frame, for a failure message.
std::string describe (const Violation& violation);

struct Verdict
{
    // Calls made by the product's own code (processor, engine, MIDI learn, hosted effects), and calls
    // inside `location` (a plug-in bundle, or the test executable) that are not on the list of known
    // framework calls: each fails the test.
    std::string failures;
    // Known framework calls inside `location`, with their reasons and counts: reported, not failed.
    std::string frameworkCalls;
};

// Which process calls the recorded violations came from: some framework calls are known to happen only in
// the first call after prepare.
enum class Calls
{
    firstAfterPrepare,
    others
};

// Sorts the violations recorded since the last reset, made in `processCalls` process calls. Calls made by
// the host's own code are left out.
Verdict judge (const std::string& location, Calls calls, int processCalls);
}
