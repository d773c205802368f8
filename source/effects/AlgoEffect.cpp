/*
 * Holds the shared state and text handling for every effect. Each field text goes through
 * copyField, so every destination must hold one byte more than its limit. The constructor copies
 * each spec's initial value into parameters and draws the two dither noise states. Chunks store
 * the parameters as raw floats, numParams of them.
 */
#include "AlgoEffect.h"

#include "Random.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

namespace brindlewick::hostfx
{

namespace
{
    std::uint32_t startNoise()
    {
        // r * 0xFFFFFFFF wraps to 2^32 - r; only r = 0 falls below the floor and is drawn again.
        std::uint32_t noise = 0;
        // The floor keeps the state nonzero, which advanceNoise needs: a zero state would stay
        // zero forever.
        while (noise < 16386)
            noise = static_cast<std::uint32_t> (detail::rand()) * 0xFFFFFFFFu;
        return noise;
    }

    /** Copies up to length characters, pads with NULs and terminates at length. */
    void copyField (char* destination, const char* source, std::size_t length)
    {
        std::size_t i = 0;
        // Stops at the source's NUL or at length, whichever comes first.
        for (; i < length && source[i] != '\0'; ++i)
            destination[i] = source[i];
        // Pads through index length inclusive, so length + 1 bytes are always written.
        for (; i <= length; ++i)
            destination[i] = '\0';
    }

    constexpr std::size_t nameLength = 8;
    constexpr std::size_t stringLength = 64;
    constexpr std::size_t programNameLength = 24;
} // namespace

AlgoEffect::AlgoEffect (void* hostCallback, const char* name, std::span<const ParameterSpec> parameterSpecs)
    : AlgoBase (hostCallback, static_cast<int> (parameterSpecs.size())),
      effectName (name),
      specs (parameterSpecs)
{
    // parameters holds only maxParameters floats, so specs must not be longer than that.
    assert (parameterSpecs.size() <= maxParameters);
    for (int i = 0; i < numParams; ++i)
        parameters[i] = specs[static_cast<std::size_t> (i)].initial;

    // Left draws before right. Changing the order changes every seeded result, including the
    // result after Hosted::reset.
    ditherNoiseL = startNoise();
    ditherNoiseR = startNoise();
}

void AlgoEffect::setParameter (int index, float value)
{
    // No clamping here, unlike setChunk. An out-of-range index is ignored.
    if (isValidParameter (index))
        parameters[index] = value;
}

float AlgoEffect::getParameter (int index)
{
    // An out-of-range index reads as 0.
    return isValidParameter (index) ? parameters[index] : 0.0f;
}

void AlgoEffect::getParameterName (int index, char* text)
{
    // An invalid index leaves text untouched.
    if (isValidParameter (index))
        copyField (text, specs[static_cast<std::size_t> (index)].name, nameLength);
}

void AlgoEffect::getParameterDisplay (int index, char* text)
{
    if (isValidParameter (index))
        writeDisplay (parameters[index], text);
}

void AlgoEffect::getParameterLabel (int index, char* text)
{
    // Always an empty label, padded with NULs.
    if (isValidParameter (index))
        copyField (text, "", nameLength);
}

void AlgoEffect::writeDisplay (double value, char* text)
{
    char formatted[64] = {};
    std::snprintf (formatted, sizeof (formatted), "%.2f", value);
    // Cut to 8 characters: 0.5 gives "0.50", and 123456.78 gives "123456.7".
    copyField (text, formatted, nameLength);
}

bool AlgoEffect::getEffectName (char* name)
{
    copyField (name, effectName, stringLength);
    return true;
}

int AlgoEffect::getPlugCategory()
{
    return 1;
}

bool AlgoEffect::getProductString (char* text)
{
    char product[stringLength + 1] = {};
    // The 65-byte buffer makes snprintf stop at 64 characters, the same limit copyField applies
    // next.
    std::snprintf (product, sizeof (product), "brindlewick %s", effectName);
    copyField (text, product, stringLength);
    return true;
}

bool AlgoEffect::getVendorString (char* text)
{
    copyField (text, "brindlewick", stringLength);
    return true;
}

int AlgoEffect::getVendorVersion()
{
    return 1000;
}

void AlgoEffect::getProgramName (char* name)
{
    // programName is 25 bytes, and copyField writes at most 24 characters plus the NUL, so it fits
    // exactly.
    copyField (name, programName, programNameLength);
}

void AlgoEffect::setProgramName (char* name)
{
    copyField (programName, name, programNameLength);
}

int AlgoEffect::getChunk (void** data, bool /*isPreset*/)
{
    // The chunk is numParams raw floats; 6 parameters give 24 bytes.
    auto* values = new float[static_cast<std::size_t> (numParams)];
    std::copy (parameters, parameters + numParams, values);
    *data = values;
    return static_cast<int> (sizeof (float)) * numParams;
}

int AlgoEffect::setChunk (void* data, int /*byteSize*/, bool /*isPreset*/)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    // Reads numParams floats whatever byteSize says.
    for (int i = 0; i < numParams; ++i)
    {
        float value = 0.0f;
        // memcpy reads each float without assuming the bytes are aligned.
        std::memcpy (&value, bytes + static_cast<std::size_t> (i) * sizeof (float), sizeof (float));
        // Out-of-range values are pulled into 0...1; 1.5 becomes 1.0.
        parameters[i] = std::clamp (value, 0.0f, 1.0f);
    }
    return 0;
}

int AlgoEffect::canDo (char* text)
{
    const std::string_view wanted (text);
    // binary_search needs canDoStrings sorted. Returns 1 for a listed string, else -1; text must
    // be NUL-terminated.
    return std::binary_search (canDoStrings.begin(), canDoStrings.end(), wanted) ? 1 : -1;
}

} // namespace brindlewick::hostfx
