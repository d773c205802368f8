#pragma once

#include <cstdint>
#include <string>

namespace brindlewick::hostfx
{

/** Identifies who uses an effect instance; together with the effect's name it fixes the instance's random seed. */
struct SeedKey
{
    std::string product;
    std::string slot;
};

/** The engine's handle on one hosted stereo effect. Not safe for concurrent use. */
class Effect
{
public:
    virtual ~Effect() = default;

    /** The registry name the effect was created under. */
    virtual const char* name() const = 0;
    virtual std::uint64_t seed() const = 0;

    /** Takes effect at the next process call. */
    virtual void setSampleRate (double rate) = 0;

    virtual int numParameters() const = 0;
    virtual void setParameter (int index, float value) = 0;
    virtual float getParameter (int index) = 0;
    virtual std::string parameterName (int index) = 0;
    virtual std::string parameterDisplay (int index) = 0;

    /** Two channel arrays each way; inputs and outputs may be the same arrays. */
    virtual void process (float** inputs, float** outputs, int frames) = 0;
    virtual void process (double** inputs, double** outputs, int frames) = 0;

    /** Back to the freshly created state (random draws included), keeping sample rate and parameters. */
    virtual void reset() = 0;
};

} // namespace brindlewick::hostfx
