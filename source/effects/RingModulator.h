#pragma once

#include "AlgoEffect.h"

#include <memory>

namespace brindlewick::hostfx::fx_RingModulator
{

/** Multiplies each channel with its own sine carrier through a softened square-root law, followed by a
    squared dry/wet control. Parameters: Freq (left), Freq (right), Soar, Dry/Wet. */
class RingModulator final : public AlgoEffect
{
public:
    static constexpr const char* registryName = "RingModulator";

    explicit RingModulator (void* hostCallback);

    void processReplacing (float** inputs, float** outputs, int frames) override;
    void processDoubleReplacing (double** inputs, double** outputs, int frames) override;

private:
    template <typename Sample>
    void run (Sample** inputs, Sample** outputs, int frames);

    double carrierPhaseL = 0.0;
    double carrierPhaseR = 0.0;
    double lastIncrementL = 0.0;
    double lastIncrementR = 0.0;
    double incrementL = 0.0;
    double incrementR = 0.0;
};

std::unique_ptr<RingModulator> createEffectInstance (void* hostCallback);

void register_RingModulator();

} // namespace brindlewick::hostfx::fx_RingModulator
