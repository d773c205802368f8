#include "DeepSpace.h"

#include "EffectHost.h"
#include "Hosted.h"

#include <algorithm>
#include <cmath>

namespace brindlewick::hostfx::fx_DeepSpace
{

namespace
{
    constexpr ParameterSpec parameterSpecs[] = {
        { "Regen", 0.5f }, { "Resample", 0.5f }, { "Filter", 0.5f },
        { "Early", 0.5f }, { "Position", 0.5f }, { "Dry/Wet", 0.5f },
    };

    constexpr int tankLines = tankLinesPerStage;

    /** 2 x own - (sum of the others, in line order): three times an orthogonal reflection. */
    double householder (const double* o, int own)
    {
        double others = 0.0;
        bool first = true;
        for (int i = 0; i < tankLines; ++i)
        {
            if (i == own)
                continue;
            others = first ? o[i] : others + o[i];
            first = false;
        }
        return 2.0 * o[own] - others;
    }

    /** The three-point curve both resamplers read between their steps, without its scale. */
    double curve (const double* p, double t)
    {
        const double u = 1.0 - t;
        return (p[0] * t + p[1] * u) * t + (p[1] * t + p[2] * u) * u + p[1];
    }

    void shiftIn (double* points, double value)
    {
        points[2] = points[1];
        points[1] = points[0];
        points[0] = value;
    }

    /** The step and curve keep of one resampler, from its folded parameter value. */
    struct Rate
    {
        double step = 1.0;
        double keep = 0.5;
        bool whole = true;
    };

    /** The lower half of a rate parameter's range: N = 1 / value truncated, a step about every N + 1 frames. */
    Rate wholeRate (double value)
    {
        const int n = static_cast<int> (1.0 / value);
        Rate rate;
        rate.step = 1.0 / n;
        rate.keep = (static_cast<double> (n) / (n + 1)) * (1.0 / n);
        rate.whole = true;
        return rate;
    }

    /** Folds 2 x parameter back from the top of the range and limits it; NaN lands on the lower limit. */
    double foldedRate (double doubled, double divisor)
    {
        double value = doubled > 1.0 ? 2.0 - doubled : doubled;
        value = value / divisor;
        return std::max (0.0005, std::min (value, 1.0));
    }
} // namespace

void DeepSpace::Channel::layOut (const std::array<int, numEarlyLines>& window,
                                 const std::array<int, numTankLines>& tank)
{
    int offset = 0;
    for (int line = 0; line < numLines; ++line)
    {
        lines[line].offset = offset;
        lines[line].length = maxLength (window, tank, line);
        offset += lines[line].length + 2;
    }
}

void DeepSpace::Channel::pickEarlyLengths (const std::array<int, numEarlyLines>& window, int start)
{
    for (int line = 0; line < numEarlyLines; ++line)
        lines[line].length = early[static_cast<std::size_t> (start + window[static_cast<std::size_t> (line)])];
}

double DeepSpace::Channel::runEarly (double in)
{
    double a = lines[0].pass (storage, in);
    double b = lines[1].pass (storage, in);
    double c = lines[2].pass (storage, in);

    for (int stage = 1; stage < 3; ++stage)
    {
        Line* stageLines = lines + stage * 3;
        const double na = stageLines[0].pass (storage, a - 2.0 * (b + c));
        const double nb = stageLines[1].pass (storage, b - 2.0 * (a + c));
        const double nc = stageLines[2].pass (storage, c - 2.0 * (a + b));
        a = na;
        b = nb;
        c = nc;
    }
    return (a + b + c) * 0.03125;
}

void DeepSpace::Channel::runTank (double w, double regen, double* q)
{
    Line* tank = lines + numEarlyLines;

    // Slot 0 of the feedback goes to the last line of the first stage, slots 1 ... 5 to lines 1 ... 5.
    for (int k = 0; k < tankLines; ++k)
    {
        const double feedback = tankFeedback[k + 1 < tankLines ? k + 1 : 0];
        q[k] = tank[k].pass (storage, feedback * regen + w);
    }

    for (int stage = 1; stage < numTankStages; ++stage)
    {
        double in[tankLines];
        for (int k = 0; k < tankLines; ++k)
            in[k] = householder (q, k);
        for (int k = 0; k < tankLines; ++k)
            q[k] = tank[stage * tankLines + k].pass (storage, in[k]);
    }
}

DeepSpace::DeepSpace (void* hostCallback)
    : AlgoEffect (hostCallback, registryName, parameterSpecs)
{
    left.layOut (earlyWindowLeft, tankLengthLeft);
    right.layOut (earlyWindowRight, tankLengthRight);
}

void DeepSpace::processReplacing (float** inputs, float** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void DeepSpace::processDoubleReplacing (double** inputs, double** outputs, int frames)
{
    run (inputs, outputs, frames);
}

void DeepSpace::internalStep (double filterStep, double filterKeep, bool wholeFilter, double regen, double earlyLevel)
{
    for (Channel* channel : { &left, &right })
    {
        const double in = (channel->inputAccumPrev + channel->inputAccum) * 0.5;
        channel->inputAccumPrev = channel->inputAccum;

        const double earlySum = channel->runEarly (in);
        channel->earlyAccum += (earlySum + channel->earlyPrev) * filterStep;
        channel->earlyPrev = earlySum;
    }

    // The early-reflection smoother: a second box-filter resampler on top of the internal rate.
    filterPosition += filterStep;
    const bool smootherStep = filterPosition > 1.0;
    if (smootherStep)
        filterPosition = wholeFilter ? 0.0 : filterPosition - 1.0;
    const double t = filterPosition * (1.0 - filterKeep);

    double w[2] {};
    double q[2][tankLines] {};
    int index = 0;
    for (Channel* channel : { &left, &right })
    {
        if (smootherStep)
        {
            shiftIn (channel->earlyPoints, (channel->earlyAccumPrev + channel->earlyAccum) * 0.5);
            channel->earlyAccumPrev = channel->earlyAccum;
            channel->earlyAccum = 0.0;
        }
        const double v = curve (channel->earlyPoints, t) * 0.0625;
        w[index] = channel->earlyOutPrev + v;
        channel->earlyOutPrev = v;

        channel->runTank (w[index], regen, q[index]);
        ++index;
    }

    // Each channel's feedback comes from the other channel's last stage. Slot 0 is a running blend that keeps a
    // quarter of its previous magnitude, not of its signed value.
    index = 0;
    for (Channel* channel : { &left, &right })
    {
        const double* other = q[1 - index];
        for (int k = 1; k < tankLines; ++k)
            channel->tankFeedback[k] = householder (other, k);
        channel->tankFeedback[0] = (std::fabs (channel->tankFeedback[0]) + 3.0 * householder (other, 0)) * 0.25;

        const double* own = q[index];
        const double r = w[index] * earlyLevel + (own[0] + own[1] + own[2] + own[3] + own[4] + own[5]) * 0.001953125;
        shiftIn (channel->outPoints, r);
        channel->inputAccum = 0.0;
        ++index;
    }
}

template <typename Sample>
void DeepSpace::run (Sample** inputs, Sample** outputs, int frames)
{
    if (frames <= 0)
        return;

    const double A = parameters[0];
    const double B = parameters[1];
    const double C = parameters[2];
    const double D = parameters[3];
    const double E = parameters[4];
    const double F = parameters[5];

    const double overallScale = static_cast<double> (sampleRate) * 2.2675736961451248e-05;
    // About 1/768 against the loop's gain of 729 keeps full regen just below unity.
    const double regen = (1.0 - std::pow (1.0 - A, 3.0)) * 0.001302083203125;

    // The internal rate: relative to the host rate, so the reverb sounds alike at every rate.
    Rate resample;
    {
        const double b = foldedRate (2.0 * B, overallScale);
        if (2.0 * B <= 1.0)
        {
            resample = wholeRate (b);
        }
        else
        {
            resample.step = b / (2.0 / std::pow (overallScale, 0.5 - 0.0375 * (overallScale - 1.0)));
            resample.keep = std::pow (0.5 * resample.step, 1.0 / (0.5 * resample.step));
            resample.whole = false;
        }
    }

    // The smoother's rate is relative to the internal rate, not the host's.
    Rate filter;
    {
        const double c = foldedRate (2.0 * C, 1.0);
        if (2.0 * C <= 1.0)
        {
            filter = wholeRate (c);
        }
        else
        {
            filter.step = c;
            filter.keep = std::pow (0.5 * c, 1.0 / (0.5 * c));
            filter.whole = false;
        }
    }

    // Positions outside 0 ... 1 would pick a window past the table.
    const double window = std::floor (E * lastWindow);
    const int start = window >= lastWindow ? lastWindow : (window > 0.0 ? static_cast<int> (window) : 0);
    left.pickEarlyLengths (earlyWindowLeft, start);
    right.pickEarlyLengths (earlyWindowRight, start);

    const double earlyLevel = D;

    for (int frame = 0; frame < frames; ++frame)
    {
        const double dryL = quietInput (inputs[0][frame], ditherNoiseL);
        const double dryR = quietInput (inputs[1][frame], ditherNoiseR);

        resamplePosition += resample.step;
        left.inputAccum += (left.inputPrev + dryL) * resample.step;
        left.inputPrev = dryL;
        right.inputAccum += (right.inputPrev + dryR) * resample.step;
        right.inputPrev = dryR;

        if (resamplePosition > 1.0)
        {
            resamplePosition = resample.whole ? 0.0 : resamplePosition - 1.0;
            internalStep (filter.step, filter.keep, filter.whole, regen, earlyLevel);
        }

        // Negative: the wet signal is inverted against the dry one.
        const double t = resamplePosition * (1.0 - resample.keep);
        const double vL = curve (left.outPoints, t) * -0.0625;
        const double vR = curve (right.outPoints, t) * -0.0625;

        const double yL = dryL * (1.0 - F) + (left.outPrev + vL) * F;
        left.outPrev = vL;
        const double yR = dryR * (1.0 - F) + (right.outPrev + vR) * F;
        right.outPrev = vR;

        outputs[0][frame] = finishSample<Sample> (yL, ditherNoiseL);
        outputs[1][frame] = finishSample<Sample> (yR, ditherNoiseR);
    }
}

std::unique_ptr<DeepSpace> createEffectInstance (void* hostCallback)
{
    return std::make_unique<DeepSpace> (hostCallback);
}

void register_DeepSpace()
{
    detail::registerEffect (DeepSpace::registryName, &detail::Hosted<DeepSpace>::make);
}

} // namespace brindlewick::hostfx::fx_DeepSpace
