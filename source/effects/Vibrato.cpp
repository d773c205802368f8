/*
 * Vibrato runs each channel through lift, writes it into a mirrored buffer, and reads it back
 * through readInterpolated at a sine-driven offset. A second sine frequency-modulates that sine's
 * rate. writeIndex moves down one slot per frame. Inv/Wet maps 0...1 to -1...1, so values below
 * the middle blend in an inverted wet signal. Buffers, phases, lift states and airFlip persist
 * between calls.
 */
#include "Vibrato.h"

#include "EffectHost.h"
#include "Hosted.h"

#include <cmath>

namespace brindlewick::hostfx::fx_Vibrato
{

namespace
{
    constexpr ParameterSpec parameterSpecs[] = {
        { "Speed", 0.3f }, { "Depth", 0.0f }, { "FMSpeed", 0.4f }, { "FMDepth", 0.0f }, { "Inv/Wet", 1.0f },
    };

    constexpr double twoPi = 6.283185307179586;

    // Holds references to one channel's member state, so lift updates that channel in place.
    struct Lift
    {
        double& prev;
        double& even;
        double& odd;
    };

    /** Pre-emphasis that offsets the softening of the interpolated read. */
    double lift (double x, Lift state, bool flip)
    {
        double f = state.prev - x;
        // airFlip alternates every frame, so the difference accumulates into even and odd in turn,
        // with the opposite sign going into the other.
        if (flip)
        {
            state.even += f;
            state.odd -= f;
            f = state.even;
        }
        else
        {
            state.odd += f;
            state.even -= f;
            f = state.odd;
        }
        // Each state leaks 1/256 towards the other and is divided by 1.0001, so both decay once
        // the input stops changing.
        state.odd = (state.odd - (state.odd - state.even) / 256.0) / 1.0001;
        state.even = (state.even - (state.even - state.odd) / 256.0) / 1.0001;
        state.prev = x;
        return x + f;
    }

    double readInterpolated (const double* buffer, int index, double t)
    {
        const double p0 = buffer[index];
        const double p1 = buffer[index + 1];
        const double p2 = buffer[index + 2];
        // index+2 must stay in the buffer; e.g. p0=0, p1=1, p2=2 gives 0.5 at t=0 and 1.5 at t=1.
        return (p0 * (1.0 - t) + p1 + p2 * t - ((p0 - p1) - (p1 - p2)) / 50.0) * 0.5;
    }
} // namespace

Vibrato::Vibrato (void* hostCallback)
    : AlgoEffect (hostCallback, registryName, parameterSpecs)
{
}

void Vibrato::processReplacing (float** inputs, float** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void Vibrato::processDoubleReplacing (double** inputs, double** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void Vibrato::getParameterDisplay (int index, char* text)
{
    // Shows parameter 4 on the -1...1 scale that run uses; the other parameters use the base
    // display.
    if (index == 4)
        writeDisplay (static_cast<double> (parameters[4]) * 2.0 - 1.0, text);
    else
        AlgoEffect::getParameterDisplay (index, text);
}

template <typename Sample>
void Vibrato::run (Sample** inputs, Sample** outputs, int frames)
{
    const double A = parameters[0];
    const double B = parameters[1];
    const double C = parameters[2];
    const double D = parameters[3];
    const double E = parameters[4];

    const double speed = std::pow (A + 0.1, 6.0);
    const double depth = (std::pow (B, 3.0) / std::sqrt (speed)) * 4.0;
    const double fmSpeed = std::pow (C + 0.1, 6.0);
    const double fmDepth = std::pow (D, 3.0) / std::sqrt (fmSpeed);
    const double wet = (E * 2.0) - 1.0;

    for (int k = 0; k < frames; ++k)
    {
        double xL = quietInput (inputs[0][k], ditherNoiseL);
        double xR = quietInput (inputs[1][k], ditherNoiseR);
        const double dryL = xL;
        const double dryR = xR;

        xL = lift (xL, { airPrevL, airEvenL, airOddL }, airFlip);
        xR = lift (xR, { airPrevR, airEvenR, airOddR }, airFlip);

        // writeIndex counts down from half to 1 and then wraps back to half; its initial 0 sends
        // the first write to half.
        if (writeIndex < 1 || writeIndex > half)
            writeIndex = half;
        bufferL[writeIndex] = bufferL[writeIndex + half] = xL;
        bufferR[writeIndex] = bufferR[writeIndex + half] = xR;

        // With no depth, or no FM depth, the sine's term is a signed zero that changes nothing, so the
        // sine is skipped; the vibrato runs all the time, WARBLE at 0 included.
        const double offset = depth == 0.0 && std::isfinite (phase) ? depth + 0.0 : depth + (depth * std::sin (phase));
        const double whole = std::floor (offset);
        // e.g. Speed 0 and Depth 1 give speed 1e-6 and depth 4000, so the offset reaches 8000
        // frames back, still inside the mirrored copy.
        const int readIndex = writeIndex + static_cast<int> (whole);
        const double t = offset - whole;
        double yL = readInterpolated (bufferL, readIndex, t);
        double yR = readInterpolated (bufferR, readIndex, t);

        // Through-zero FM can make the increment negative, hence the wrap in both directions.
        phase += fmDepth == 0.0 && std::isfinite (fmSpeed) && std::isfinite (fmPhase)
            ? speed + 0.0
            : speed + (fmSpeed * std::sin (fmPhase) * fmDepth);
        fmPhase += fmSpeed;
        if (phase > twoPi)
            phase -= twoPi;
        if (phase < 0.0)
            phase += twoPi;
        if (fmPhase > twoPi)
            fmPhase -= twoPi;

        --writeIndex;

        // wet=-1 gives only the inverted wet signal and wet=0 gives only the dry.
        if (wet != 1.0)
        {
            yL = (dryL * (1.0 - std::fabs (wet))) + (wet * yL);
            yR = (dryR * (1.0 - std::fabs (wet))) + (wet * yR);
        }

        outputs[0][k] = finishSample<Sample> (yL, ditherNoiseL);
        outputs[1][k] = finishSample<Sample> (yR, ditherNoiseR);

        airFlip = ! airFlip;
    }
}

std::unique_ptr<Vibrato> createEffectInstance (void* hostCallback)
{
    return std::make_unique<Vibrato> (hostCallback);
}

void register_Vibrato()
{
    detail::registerEffect (Vibrato::registryName, &detail::Hosted<Vibrato>::make);
}

} // namespace brindlewick::hostfx::fx_Vibrato
