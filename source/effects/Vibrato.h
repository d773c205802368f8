#pragma once

#include "AlgoEffect.h"

#include <cstdint>
#include <memory>

namespace brindlewick::hostfx::fx_Vibrato
{

/** Stereo pitch vibrato: a delay line read back through a sinusoidally moving delay, with frequency
    modulation of the sweep, a small high-frequency lift and an inverse/dry/wet control.
    Parameters: Speed, Depth, FMSpeed, FMDepth, Inv/Wet. */
class Vibrato final : public AlgoEffect
{
public:
    static constexpr const char* registryName = "Vibrato";

    explicit Vibrato (void* hostCallback);

    void processReplacing (float** inputs, float** outputs, int frames) override;
    void processDoubleReplacing (double** inputs, double** outputs, int frames) override;
    void getParameterDisplay (int index, char* text) override;

private:
    template <typename Sample>
    void run (Sample** inputs, Sample** outputs, int frames);

    // Every write lands twice, 8192 apart, so a read up to 8192 frames back never wraps.
    static constexpr int half = 8192;
    static constexpr int bufferSize = 2 * half + 2;

    double bufferL[bufferSize] {};
    double bufferR[bufferSize] {};
    double phase = 1.5707963267948966;
    double fmPhase = 1.5707963267948966;
    int writeIndex = 0;
    double airPrevL = 0.0;
    double airPrevR = 0.0;
    double airEvenL = 0.0;
    double airEvenR = 0.0;
    double airOddL = 0.0;
    double airOddR = 0.0;
    bool airFlip = false;
};

std::unique_ptr<Vibrato> createEffectInstance (void* hostCallback);

void register_Vibrato();

} // namespace brindlewick::hostfx::fx_Vibrato
