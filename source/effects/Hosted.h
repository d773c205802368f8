#pragma once

#include "AlgoEffect.h"
#include "Effect.h"
#include "Random.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace brindlewick::hostfx::detail
{

/** Owns one algorithm and its random generator in a single allocation, and routes every call that may draw
    random numbers to that generator. Algo needs a constructor taking the host callback and a static
    registryName. */
template <class Algo>
class Hosted final : public Effect
{
public:
    explicit Hosted (std::uint64_t seedValue)
        : storedSeed (seedValue),
          generator (seedValue)
    {
        const RandomScope scope (generator);
        effect.emplace (nullptr);
    }

    /** The factory handed to registerEffect. */
    static std::unique_ptr<Effect> make (std::uint64_t seedValue) { return std::make_unique<Hosted> (seedValue); }

    const char* name() const override { return Algo::registryName; }
    std::uint64_t seed() const override { return storedSeed; }

    void setSampleRate (double rate) override { effect->sampleRate = static_cast<float> (rate); }

    int numParameters() const override { return effect->numParams; }

    // Setting parameters and processing draw no random numbers, so they open no scope: touching
    // thread-local storage from a plug-in loaded at run time makes glibc allocate that thread's
    // copy on first use, which must not happen on the audio thread.
    void setParameter (int index, float value) override { effect->setParameter (index, value); }

    float getParameter (int index) override { return effect->getParameter (index); }

    std::string parameterName (int index) override
    {
        char text[64] = {};
        effect->getParameterName (index, text);
        return std::string (text);
    }

    std::string parameterDisplay (int index) override
    {
        char text[64] = {};
        effect->getParameterDisplay (index, text);
        return std::string (text);
    }

    void process (float** inputs, float** outputs, int frames) override
    {
        effect->processReplacing (inputs, outputs, frames);
    }

    void process (double** inputs, double** outputs, int frames) override
    {
        effect->processDoubleReplacing (inputs, outputs, frames);
    }

    void reset() override
    {
        // A fixed array rather than a list keeps reset free of allocations.
        std::array<float, AlgoEffect::maxParameters> saved {};
        const int count = effect->numParams;
        for (int i = 0; i < count; ++i)
            saved[static_cast<std::size_t> (i)] = effect->getParameter (i);
        const float rate = effect->sampleRate;

        effect.reset();
        generator.reseed (storedSeed);
        {
            const RandomScope scope (generator);
            effect.emplace (nullptr);
        }

        effect->sampleRate = rate;
        for (int i = 0; i < count; ++i)
        {
            const RandomScope scope (generator);
            effect->setParameter (i, saved[static_cast<std::size_t> (i)]);
        }
    }

private:
    std::uint64_t storedSeed;
    Random generator;
    std::optional<Algo> effect;
};

} // namespace brindlewick::hostfx::detail
