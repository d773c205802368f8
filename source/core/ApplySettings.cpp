/*
 * Routes bulk parameter changes to the host: moveParameters walks the processor's ranged
 * parameters except the bypass, asks the caller for each normalised target, and hands it to
 * moveParameter. moveParameter wraps each real change in its own gesture.
 */
#include "core/ApplySettings.h"

#include "core/Parameters.h"

#include <cmath>

namespace kstn
{
void moveParameter (juce::RangedAudioParameter& parameter, float target)
{
    // A value already within tolerance sends nothing, so an unchanged parameter adds no gesture or
    // host notification.
    if (std::abs (parameter.getValue() - target) > 1.0e-7f)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (target);
        parameter.endChangeGesture();
    }
}

void moveParameters (juce::AudioProcessor& processor,
                     const std::function<float (const juce::RangedAudioParameter&)>& targetFor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->paramID == KSTNParams::ids::bypass)
            continue;
        moveParameter (*ranged, targetFor (*ranged));
    }
}
}
