/*
 * Ring-modulates each channel with its own sine carrier through ringLaw, then applies a squared
 * Dry/Wet mix. Both entry points funnel into run. Each call first updates the carrier increments
 * from the two Freq parameters, then glides from the previous increments to the new ones across
 * its frames. Carrier phases and increments persist between calls.
 */
#include "RingModulator.h"

#include "EffectHost.h"
#include "Hosted.h"

#include <algorithm>
#include <cmath>

namespace brindlewick::hostfx::fx_RingModulator
{

namespace
{
    // run reads index 0 as the left carrier frequency, 1 as the right, 2 as Soar and 3 as Dry/Wet.
    constexpr ParameterSpec parameterSpecs[] = {
        { "Freq", 0.5f },
        { "Freq", 0.5f },
        { "Soar", 0.0f },
        { "Dry/Wet", 0.0f },
    };

    constexpr double twoPi = 6.283185307179586;

    /** Signed sqrt(|x| * |s|)-like product; soar pulls small products towards zero. */
    double ringLaw (double x, double s, double soar, double soar2)
    {
        const double ax = std::fabs (x);
        const double as = std::fabs (s);
        double level = 0.0;
        double q = 0.0;
        // The smaller magnitude, padded by soar2, becomes level and the larger becomes q, so
        // sqrt(q/level)*level equals sqrt(q*level); e.g. x=0.5, s=0.2, soar2=0 gives level 0.2, q
        // 0.5 and about 0.316 before soar is taken off.
        if (soar2 + as > ax)
        {
            level = soar2 + ax;
            q = as;
        }
        else
        {
            level = soar2 + as;
            q = ax;
        }

        // Only evaluated for non-zero x and s: level is then positive.
        if ((x > 0.0 && s > 0.0) || (x < 0.0 && s < 0.0))
            return std::max (std::sqrt (q / level) * level - soar, 0.0);
        if ((x > 0.0 && s < 0.0) || (x < 0.0 && s > 0.0))
            return std::min (soar - std::sqrt (q / level) * level, 0.0);
        return 0.0;
    }
} // namespace

RingModulator::RingModulator (void* hostCallback)
    : AlgoEffect (hostCallback, registryName, parameterSpecs)
{
}

void RingModulator::processReplacing (float** inputs, float** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void RingModulator::processDoubleReplacing (double** inputs, double** outputs, int frames)
{
    run (inputs, outputs, frames);
}

template <typename Sample>
void RingModulator::run (Sample** inputs, Sample** outputs, int frames)
{
    // Even an empty call moves the increments on, so a frequency change always glides over exactly one call.
    const double overallScale = static_cast<double> (sampleRate) * 2.2675736961451248e-05;
    lastIncrementL = incrementL;
    lastIncrementR = incrementR;
    incrementL = std::pow (static_cast<double> (parameters[0]), 5.0) / overallScale;
    incrementR = std::pow (static_cast<double> (parameters[1]), 5.0) / overallScale;

    if (frames <= 0)
        return;

    const double C = parameters[2];
    const double D = parameters[3];
    // Soar 0 gives soar 0.3 and Soar 1 gives 0; e.g. C=0.5 gives soar 0.15 and soar2 0.0225.
    const double soar = 0.3 - (0.3 * C);
    const double soar2 = soar * soar;
    const double wet = D * D;
    const double n = static_cast<double> (frames);

    for (int j = 0; j < frames; ++j)
    {
        const double dryL = quietInput (inputs[0][j], ditherNoiseL);
        const double dryR = quietInput (inputs[1][j], ditherNoiseR);

        // w falls from (frames-1)/frames to 0, so the last frame uses exactly the new increment;
        // e.g. frames=4 weights lastIncrement by 0.75, 0.5, 0.25 and 0.
        const double w = static_cast<double> (frames - 1 - j) / n;
        carrierPhaseL += ((1.0 - w) * incrementL) + (w * lastIncrementL);
        carrierPhaseR += ((1.0 - w) * incrementR) + (w * lastIncrementR);
        // A single subtraction per frame keeps the phase in range only while each frame's
        // increment stays below twoPi.
        if (carrierPhaseL > twoPi)
            carrierPhaseL -= twoPi;
        if (carrierPhaseR > twoPi)
            carrierPhaseR -= twoPi;

        // Both carriers usually run at one frequency and in phase, and then share one sine.
        const double carrierL = std::sin (carrierPhaseL);
        const double carrierR = carrierPhaseR == carrierPhaseL ? carrierL : std::sin (carrierPhaseR);
        double yL = ringLaw (dryL, carrierL, soar, soar2);
        double yR = ringLaw (dryR, carrierR, soar, soar2);

        // At full wet the blend is skipped and the processed value passes through unchanged.
        if (wet != 1.0)
        {
            yL = (dryL * (1.0 - wet)) + (wet * yL);
            yR = (dryR * (1.0 - wet)) + (wet * yR);
        }

        outputs[0][j] = finishSample<Sample> (yL, ditherNoiseL);
        outputs[1][j] = finishSample<Sample> (yR, ditherNoiseR);
    }
}

std::unique_ptr<RingModulator> createEffectInstance (void* hostCallback)
{
    return std::make_unique<RingModulator> (hostCallback);
}

void register_RingModulator()
{
    detail::registerEffect (RingModulator::registryName, &detail::Hosted<RingModulator>::make);
}

} // namespace brindlewick::hostfx::fx_RingModulator
