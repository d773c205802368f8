#pragma once

#include "AlgoBase.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>

namespace brindlewick::hostfx
{

struct ParameterSpec
{
    const char* name; // at most 8 characters
    float initial;
};

/** The behaviour every algorithm shares: parameter storage and texts, the fixed identity strings,
    and the per-sample steps around the signal path (quiet-input substitution, noise, dither). */
class AlgoEffect : public AlgoBase
{
public:
    static constexpr int maxParameters = 8;

    /** effectName and specs must outlive the object (string literals and static tables). Draws the two
        noise states from detail::rand(), left first. */
    AlgoEffect (void* hostCallback, const char* effectName, std::span<const ParameterSpec> specs);

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void getParameterName (int index, char* text) override;
    void getParameterDisplay (int index, char* text) override;
    void getParameterLabel (int index, char* text) override;
    bool getEffectName (char* name) override;
    int getPlugCategory() override;
    bool getProductString (char* text) override;
    bool getVendorString (char* text) override;
    int getVendorVersion() override;
    void getProgramName (char* name) override;
    void setProgramName (char* name) override;
    int getChunk (void** data, bool isPreset) override;
    int setChunk (void* data, int byteSize, bool isPreset) override;
    int canDo (char* text) override;

protected:
    bool isValidParameter (int index) const { return index >= 0 && index < numParams; }

    /** "%.2f" of value, cut to 8 characters, NUL at 8. */
    static void writeDisplay (double value, char* text);

    /** Inputs this quiet are replaced by a tiny noise value so the recursive paths never go denormal. */
    static double quietInput (double x, std::uint32_t noise)
    {
        if (std::fabs (x) < 1.18e-23)
            x = noise * 1.18e-17;
        return x;
    }

    static void advanceNoise (std::uint32_t& noise)
    {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
    }

    /** The exponent frexp gives a float. Every frame of every effect needs it, so normal numbers read it
        from their bits instead of calling frexp; zeros, subnormals and non-finite values still ask frexp. */
    static int frexpExponent (float x)
    {
        const int biased = static_cast<int> ((std::bit_cast<std::uint32_t> (x) >> 23) & 0xffu);
        if (biased != 0 && biased != 0xff)
            return biased - 126;
        int exponent = 0;
        std::frexp (x, &exponent);
        return exponent;
    }

    /** 2^k, exactly as ldexp (1.0, k) gives it, for k within the normal doubles' exponents. */
    static double powerOfTwo (int k) { return std::bit_cast<double> (static_cast<std::uint64_t> (k + 1023) << 52); }

    /** Adds noise scaled to the float's exponent before narrowing, which decorrelates the rounding. */
    static float ditherToFloat (double y, std::uint32_t& noise)
    {
        // A float's frexp exponent lies within -148 ... 128, so 2^(exponent + 62) is a normal double.
        const int exponent = frexpExponent (static_cast<float> (y));
        advanceNoise (noise);
        const long double offset = static_cast<long double> (static_cast<double> (noise) - 2147483647.0) * 5.5e-36L
            * static_cast<long double> (powerOfTwo (exponent + 62));
        y = static_cast<double> (static_cast<long double> (y) + offset);
        return static_cast<float> (y);
    }

    /** Last step of every frame: dithered for float buffers, plain for double ones. The noise advances either
        way so that both precisions see the same quiet-input values. */
    template <typename Sample>
    static Sample finishSample (double y, std::uint32_t& noise)
    {
        if constexpr (std::is_same_v<Sample, float>)
        {
            return ditherToFloat (y, noise);
        }
        else
        {
            static_assert (std::is_same_v<Sample, double>);
            advanceNoise (noise);
            return y;
        }
    }

    float parameters[maxParameters] {};
    std::uint32_t ditherNoiseL = 0;
    std::uint32_t ditherNoiseR = 0;

private:
    const char* effectName;
    std::span<const ParameterSpec> specs;
};

} // namespace brindlewick::hostfx
