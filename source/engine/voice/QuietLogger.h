#pragma once

#include "LiveShifter.h"

namespace kstn
{

/**
    The shifter's logger: prints nothing, but remembers how many samples the last short block
    delivered, so the voice can repair small gaps. The voice sets lastGot to -1 before each block.
*/
class QuietLogger final : public LiveShifter::Logger
{
public:
    void log (const char* message) override;
    void log (const char* message, double value) override;
    void log (const char* message, double wanted, double got) override;

    int lastGot = -1;
};

} // namespace kstn
