#include "RoomVerb.h"

#include "EffectHost.h"
#include "Hosted.h"

#include <algorithm>
#include <cmath>

namespace brindlewick::hostfx::fx_RoomVerb
{

namespace
{
    constexpr ParameterSpec parameterSpecs[] = {
        { "RoomSize", 0.5f },
        { "Sustain", 0.5f },
        { "Damping", 0.5f },
        { "Mix", 1.0f },
    };

    constexpr int lines = linesPerStage;

    /** Soft fold of the fed-back signal. Past +-2 the fold (1 - |v|) v grows faster than its argument, and a hot
        input (peaks above about 1.2 at the usual sustain) would run the loop away to infinity and leave the
        reverb silent for good; so the argument stops at +-2, where the fold's gain is exactly 1. Inside that
        range the fold is untouched. Both channels at once: the selections give what std::clamp and std::fabs
        give, signed zeros and NaN included, as far as the product can tell. */
    Pair saturate (Pair v)
    {
        const Pair limit { 2.0, 2.0 };
        v = v < -limit ? -limit : (limit < v ? limit : v);
        const Pair magnitude = v < 0.0 ? -v : v;
        return (1.0 - magnitude) * v;
    }

    /** 3 x own - 2 x (sum of the others, in line order), for each line: five times an orthogonal reflection.
        The sums keep line order, so the prefixes they share are added once. */
    void householder (const Pair* o, Pair* out)
    {
        const Pair first2 = o[0] + o[1];
        const Pair first3 = first2 + o[2];
        out[0] = 3.0 * o[0] - 2.0 * (o[1] + o[2] + o[3] + o[4]);
        out[1] = 3.0 * o[1] - 2.0 * (o[0] + o[2] + o[3] + o[4]);
        out[2] = 3.0 * o[2] - 2.0 * (first2 + o[3] + o[4]);
        out[3] = 3.0 * o[3] - 2.0 * (first3 + o[4]);
        out[4] = 3.0 * o[4] - 2.0 * (first3 + o[3]);
    }

    /** Moves the interpolation points on by one network output s, for a network running every cycleEnd frames. */
    void updateInterpolation (double* interp, double s, int cycleEnd)
    {
        switch (cycleEnd)
        {
            case 4:
                interp[0] = interp[4];
                interp[2] = (interp[0] + s) * 0.5;
                interp[1] = (interp[0] + interp[2]) * 0.5;
                interp[3] = (interp[2] + s) * 0.5;
                interp[4] = s;
                break;
            case 3:
                interp[0] = interp[3];
                interp[1] = (s + (interp[0] + s)) / 3.0;
                interp[2] = (s + (interp[0] + interp[0])) / 3.0;
                interp[3] = s;
                break;
            case 2:
                interp[0] = interp[2];
                interp[1] = (interp[0] + s) * 0.5;
                interp[2] = s;
                break;
            default: interp[0] = s; break;
        }
    }
} // namespace

RoomVerb::RoomVerb (void* hostCallback)
    : AlgoEffect (hostCallback, registryName, parameterSpecs)
{
    std::fill (std::begin (lineCount), std::end (lineCount), 1);
}

void RoomVerb::processReplacing (float** inputs, float** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void RoomVerb::processDoubleReplacing (double** inputs, double** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void RoomVerb::runStage (int stage, const Pair* write, Pair* read)
{
    for (int i = 0; i < lines; ++i)
    {
        const int line = stage * lines + i;
        Pair* storage = lineStorage + lineOffset[static_cast<std::size_t> (line)];
        int& count = lineCount[line];

        storage[count] = write[i];

        // Counters past a length that has just shrunk wrap here, at their next advance.
        count += 1;
        if (count < 0 || count > lineLength[line])
            count = 0;

        read[i] = storage[count];
    }
}

void RoomVerb::stepNetwork (double hL, double hR, double chase, double regen, double& sL, double& sR)
{
    // The noise states jitter the feedback smoothing between chase and twice chase.
    const Pair u { (static_cast<double> (ditherNoiseL) / 4294967295.0) * chase + chase,
                   (static_cast<double> (ditherNoiseR) / 4294967295.0) * chase + chase };
    const Pair h { hL, hR };

    Pair in[lines];
    for (int k = 0; k < lines; ++k)
    {
        feedback[k] = feedbackPrev[k] * u + feedback[k] * (1.0 - u);
        feedbackPrev[k] = feedback[k];

        in[k] = h + saturate (regen * feedback[k]);
    }

    Pair out[lines];
    runStage (0, in, out);

    for (int stage = 1; stage < numStages; ++stage)
    {
        householder (out, in);
        runStage (stage, in, out);
    }

    // Lines A, C and E take the other channel's mix, B and D their own.
    householder (out, feedback);
    for (int k = 0; k < lines; k += 2)
        feedback[k] = Pair { feedback[k][1], feedback[k][0] };

    // 1/625 undoes the four mixing stages between the network's input and its output.
    const Pair s = (out[0] + out[1] + out[2] + out[3] + out[4]) * 0.0016;
    sL = s[0];
    sR = s[1];
}

template <typename Sample>
void RoomVerb::run (Sample** inputs, Sample** outputs, int frames)
{
    const double A = parameters[0];
    const double B = parameters[1];
    const double C = parameters[2];
    const double D = parameters[3];

    const double overallScale = static_cast<double> (sampleRate) * 2.2675736961451248e-05;

    // At high rates the network runs once every cycleEnd frames, keeping its delays and cost near 44.1 kHz's.
    int cycleEnd = static_cast<int> (std::floor (overallScale));
    if (cycleEnd < 2)
        cycleEnd = 1;
    if (cycleEnd > 4)
        cycleEnd = 4;
    if (cycle > cycleEnd - 1)
        cycle = cycleEnd - 1;

    const double size = A * A * 0.9 + 0.1;
    // 1/3125 undoes the five mixes around the feedback loop, so full sustain keeps the loop gain at 1.
    const double regen = (1.0 - std::pow (1.0 - B, 3.0)) * 0.00032;

    for (int line = 0; line < numLines; ++line)
    {
        // A RoomSize outside 0...1 must not reach past a line's storage.
        const double base = baseLength[static_cast<std::size_t> (line)];
        const double length = base * size;
        lineLength[line] = length > base ? static_cast<int> (base) : (length > 0.0 ? static_cast<int> (length) : 0);
    }

    if (frames <= 0)
        return;

    const double chase = C * 0.4 + 0.07;
    const double highpass = (0.022 * C + 0.007) / std::sqrt (overallScale);
    const double lowpass = (1.0 - 0.75 * C) / std::sqrt (overallScale);
    // The middle of the Mix range keeps both signals at full level.
    const double wetGain = std::clamp (2.0 * D, 0.0, 1.0);
    const double dryGain = std::clamp (2.0 - 2.0 * D, 0.0, 1.0);

    for (int frame = 0; frame < frames; ++frame)
    {
        const double dryL = quietInput (inputs[0][frame], ditherNoiseL);
        const double dryR = quietInput (inputs[1][frame], ditherNoiseR);

        if (std::fabs (inputHighpassL) < 1.18e-37)
            inputHighpassL = 0.0;
        inputHighpassL = highpass * dryL + inputHighpassL * (1.0 - highpass);
        const double hL = dryL - inputHighpassL;

        if (std::fabs (inputHighpassR) < 1.18e-37)
            inputHighpassR = 0.0;
        inputHighpassR = highpass * dryR + inputHighpassR * (1.0 - highpass);
        const double hR = dryR - inputHighpassR;

        // Only frames that end a cycle feed the network; the others read the interpolation between its outputs.
        cycle += 1;
        if (cycle == cycleEnd)
        {
            double sL = 0.0;
            double sR = 0.0;
            stepNetwork (hL, hR, chase, regen, sL, sR);
            updateInterpolation (interpL, sL, cycleEnd);
            updateInterpolation (interpR, sR, cycleEnd);
            cycle = 0;
        }
        const double vL = interpL[cycle];
        const double vR = interpR[cycle];

        if (std::fabs (outputLowpassL) < 1.18e-37)
            outputLowpassL = 0.0;
        outputLowpassL = outputLowpassL * (1.0 - lowpass) + vL * lowpass;

        if (std::fabs (outputLowpassR) < 1.18e-37)
            outputLowpassR = 0.0;
        outputLowpassR = outputLowpassR * (1.0 - lowpass) + vR * lowpass;

        const double yL =
            (wetGain < 1.0 ? outputLowpassL * wetGain : outputLowpassL) + (dryGain < 1.0 ? dryL * dryGain : dryL);
        const double yR =
            (wetGain < 1.0 ? outputLowpassR * wetGain : outputLowpassR) + (dryGain < 1.0 ? dryR * dryGain : dryR);

        outputs[0][frame] = finishSample<Sample> (yL, ditherNoiseL);
        outputs[1][frame] = finishSample<Sample> (yR, ditherNoiseR);
    }
}

std::unique_ptr<RoomVerb> createEffectInstance (void* hostCallback)
{
    return std::make_unique<RoomVerb> (hostCallback);
}

void register_RoomVerb()
{
    detail::registerEffect (RoomVerb::registryName, &detail::Hosted<RoomVerb>::make);
}

} // namespace brindlewick::hostfx::fx_RoomVerb
