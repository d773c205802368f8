#pragma once

#include "AlgoEffect.h"

#include <algorithm>
#include <array>
#include <memory>

namespace brindlewick::hostfx::fx_DeepSpace
{

/** The early-reflection length table; its 36 values are also the tank's line lengths. */
inline constexpr std::array<int, 36> early {
    13,  79,   82,   108,  227,  305,  322,  451,  600,  627,  631,  671,  696,  762,  821,  826,  913,  915,
    969, 1173, 1241, 1315, 1332, 1345, 1498, 1503, 1999, 2029, 2261, 2549, 2639, 2706, 2712, 3376, 4367, 4370,
};

/** Position picks a window of nine table entries starting at 0 ... lastWindow. */
inline constexpr int lastWindow = 27;
inline constexpr int numEarlyLines = 9;
inline constexpr int numTankStages = 6;
inline constexpr int tankLinesPerStage = 6;
inline constexpr int numTankLines = numTankStages * tankLinesPerStage;

/** Which window entry each early line takes (lines 1 ... 9, three per stage), per channel. */
inline constexpr std::array<int, numEarlyLines> earlyWindowLeft { 3, 7, 8, 2, 4, 6, 0, 1, 5 };
inline constexpr std::array<int, numEarlyLines> earlyWindowRight { 8, 6, 5, 7, 4, 1, 3, 2, 0 };

/** Tank line lengths, stage by stage, per channel. */
inline constexpr std::array<int, numTankLines> tankLengthLeft {
    1498, 82,   631, 762,  1241, 79,   821,  1315, 2261, 2029, 108, 2712, 305,  671,  13,  913, 1999, 600,
    826,  3376, 969, 2639, 915,  1173, 1345, 4370, 4367, 2549, 227, 696,  1332, 1503, 627, 322, 451,  2706,
};
inline constexpr std::array<int, numTankLines> tankLengthRight {
    79,  2712, 600, 1173, 696,  2706, 1241, 108,  1999, 915,  227,  451,  762,  2029, 913, 2639, 2549, 322,
    631, 2261, 13,  969,  4367, 627,  82,   1315, 671,  3376, 4370, 1503, 1498, 821,  305, 826,  1345, 1332,
};

inline constexpr int numLines = numEarlyLines + numTankLines;

/** Every line's buffer: the largest length it can take plus 2 slots. */
constexpr int maxLength (const std::array<int, numEarlyLines>& window, const std::array<int, numTankLines>& tank,
                         int line)
{
    return line < numEarlyLines ? early[static_cast<std::size_t> (lastWindow + window[static_cast<std::size_t> (line)])]
                                : tank[static_cast<std::size_t> (line - numEarlyLines)];
}

constexpr int storageSize (const std::array<int, numEarlyLines>& window, const std::array<int, numTankLines>& tank)
{
    int total = 0;
    for (int line = 0; line < numLines; ++line)
        total += maxLength (window, tank, line) + 2;
    return total;
}

inline constexpr int channelSlots =
    std::max (storageSize (earlyWindowLeft, tankLengthLeft), storageSize (earlyWindowRight, tankLengthRight));

/** Large stereo reverb running at a reduced internal rate: a box-filter resampler in, an early-reflection
    network of three stages of three lines, a smoother on the early reflections, a tank of six stages of six lines
    fed back across the channels, and a three-point curve back up to the host rate.
    Parameters: Regen, Resample, Filter, Early, Position, Dry/Wet. */
class DeepSpace final : public AlgoEffect
{
public:
    static constexpr const char* registryName = "DeepSpace";

    explicit DeepSpace (void* hostCallback);

    void processReplacing (float** inputs, float** outputs, int frames) override;
    void processDoubleReplacing (double** inputs, double** outputs, int frames) override;

private:
    /** A ring buffer inside its channel's storage; delays by length steps. */
    struct Line
    {
        int offset = 0;
        int length = 0;
        int count = 1;

        double pass (double* storage, double in)
        {
            storage[offset + count] = in;
            // A counter past a length that has just shrunk wraps here, at its next advance.
            count += 1;
            if (count < 0 || count > length)
                count = 0;
            return storage[offset + count];
        }
    };

    struct Channel
    {
        double storage[channelSlots] {};
        Line lines[numLines] {}; // the nine early lines, then the tank stage by stage

        double inputPrev = 0.0;
        double inputAccum = 0.0;
        double inputAccumPrev = 0.0;
        double earlyPrev = 0.0;
        double earlyAccum = 0.0;
        double earlyAccumPrev = 0.0;
        double earlyPoints[3] {};
        double earlyOutPrev = 0.0;
        double tankFeedback[tankLinesPerStage] {};
        double outPoints[3] {};
        double outPrev = 0.0;

        void layOut (const std::array<int, numEarlyLines>& window, const std::array<int, numTankLines>& tank);
        void pickEarlyLengths (const std::array<int, numEarlyLines>& window, int start);

        /** One pass of the early-reflection network; returns the early sum. */
        double runEarly (double in);

        /** One pass of the tank; q receives the last stage's outputs. */
        void runTank (double w, double regen, double* q);
    };

    template <typename Sample>
    void run (Sample** inputs, Sample** outputs, int frames);

    void internalStep (double filterStep, double filterKeep, bool wholeFilter, double regen, double earlyLevel);

    double resamplePosition = 1.0;
    double filterPosition = 1.0;
    Channel left;
    Channel right;
};

std::unique_ptr<DeepSpace> createEffectInstance (void* hostCallback);

void register_DeepSpace();

} // namespace brindlewick::hostfx::fx_DeepSpace
