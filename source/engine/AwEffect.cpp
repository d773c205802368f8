/*
 * Wraps one hosted effect. set records each parameter and forwards changes to the effect. prepare
 * rebuilds the effect by algorithm name and replays the recorded values. process runs the effect
 * in place on two channels.
 */
#include "engine/AwEffect.h"

#include "core/Identity.h"
#include "effects/EffectHost.h"

#include <cmath>
#include <utility>

namespace kstn
{
AwEffect::AwEffect (std::string algorithmName, std::string slotName)
    : algorithm (std::move (algorithmName)),
      slot (std::move (slotName))
{
    // -1 marks a parameter never set; prepare replays only values of 0 or more.
    params.fill (-1.0f);
}

void AwEffect::prepare (double sampleRate)
{
    // The old effect is destroyed before its replacement is created.
    effect.reset();
    effect = brindlewick::hostfx::create (algorithm, { kstn::identity::productTag, slot });
    if (effect == nullptr)
        return;

    effect->setSampleRate (sampleRate);
    for (int index = 0; index < maxParameters; ++index)
        if (params[(size_t) index] >= 0.0f)
            effect->setParameter (index, params[(size_t) index]);
}

void AwEffect::set (int index, float value) noexcept
{
    if (index < 0 || index >= maxParameters)
        return;
    auto& stored = params[(size_t) index];
    if (value == stored && ! std::isnan (value))
        return;
    stored = value;
    if (effect != nullptr)
        effect->setParameter (index, value);
}

bool AwEffect::process (float* left, float* right, int numSamples) noexcept
{
    if (effect == nullptr || numSamples <= 0)
        return false;
    // The same two pointers serve as input and output, so the effect writes over the samples it
    // reads.
    float* channels[2] = { left, right };
    effect->process (channels, channels, numSamples);
    return true;
}
}
