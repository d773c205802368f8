#pragma once

#include "AlgoEffect.h"

#include <array>
#include <memory>

namespace brindlewick::hostfx::fx_RoomVerb
{

inline constexpr int numStages = 5;
inline constexpr int linesPerStage = 5;
inline constexpr int numLines = numStages * linesPerStage;

/** Lines A to Y, stage by stage. */
inline constexpr std::array<int, numLines> baseLength {
    5003, 4349, 3323, 2141, 677,  4951, 4157, 2791, 1811, 643,  4919, 3929, 2767,
    1733, 439,  4799, 3529, 2389, 1171, 349,  4751, 3329, 2347, 787,  281,
};

/** Every line keeps base length + 2 slots, so any length the RoomSize can pick fits. */
constexpr std::array<int, numLines + 1> makeLineOffsets()
{
    std::array<int, numLines + 1> offsets {};
    for (std::size_t i = 0; i < baseLength.size(); ++i)
        offsets[i + 1] = offsets[i] + baseLength[i] + 2;
    return offsets;
}

/** Start of each line in its channel's storage; the last entry is the storage size. */
inline constexpr std::array<int, numLines + 1> lineOffset = makeLineOffsets();

/** Left and right side by side: both channels take the same steps through the network, so each step does
    the two at once, lane by lane, with the same arithmetic as one channel alone. */
using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

/** Stereo feedback-delay-network room: five stages of five delay lines per channel joined by an unnormalised
    Householder mix, the last stage fed back across the channels into the first through a jittered smoother.
    Above 88.2 kHz the network runs at a submultiple of the rate and its output is interpolated back up.
    Parameters: RoomSize, Sustain, Damping, Mix. */
class RoomVerb final : public AlgoEffect
{
public:
    static constexpr const char* registryName = "RoomVerb";

    explicit RoomVerb (void* hostCallback);

    void processReplacing (float** inputs, float** outputs, int frames) override;
    void processDoubleReplacing (double** inputs, double** outputs, int frames) override;

private:
    template <typename Sample>
    void run (Sample** inputs, Sample** outputs, int frames);

    /** One step of the network at its own rate; returns the network outputs for both channels. */
    void stepNetwork (double hL, double hR, double chase, double regen, double& sL, double& sR);

    /** Writes the stage's inputs, advances its counters and reads its outputs, both channels. */
    void runStage (int stage, const Pair* write, Pair* read);

    Pair lineStorage[lineOffset[numLines]] {};

    int lineCount[numLines] {};
    int lineLength[numLines] {};
    Pair feedback[linesPerStage] {};
    Pair feedbackPrev[linesPerStage] {};
    double inputHighpassL = 0.0;
    double inputHighpassR = 0.0;
    double outputLowpassL = 0.0;
    double outputLowpassR = 0.0;
    double interpL[5] {};
    double interpR[5] {};
    int cycle = 0;
};

std::unique_ptr<RoomVerb> createEffectInstance (void* hostCallback);

void register_RoomVerb();

} // namespace brindlewick::hostfx::fx_RoomVerb
