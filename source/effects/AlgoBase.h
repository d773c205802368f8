#pragma once

#include <array>
#include <string_view>

namespace brindlewick::hostfx
{

/** Root of the effect algorithms, shaped like a classic plug-in effect: float parameters 0...1,
    replacing process calls over arrays of channel pointers, name and display strings. */
class AlgoBase
{
public:
    /** The host callback is accepted for the classic shape only; nothing calls back. */
    AlgoBase (void* /*hostCallback*/, int parameterCount)
        : numParams (parameterCount)
    {
    }
    virtual ~AlgoBase() = default;

    virtual void processReplacing (float** inputs, float** outputs, int frames) = 0;
    virtual void processDoubleReplacing (double** inputs, double** outputs, int frames) = 0;
    virtual void setParameter (int index, float value) = 0;
    virtual float getParameter (int index) = 0;
    virtual void getParameterName (int index, char* text) = 0;
    virtual void getParameterDisplay (int index, char* text) = 0;
    virtual void getParameterLabel (int index, char* text) = 0;
    virtual bool getEffectName (char* name) = 0;
    virtual int getPlugCategory() = 0;
    virtual bool getProductString (char* text) = 0;
    virtual bool getVendorString (char* text) = 0;
    virtual int getVendorVersion() = 0;
    virtual void getProgramName (char* name) = 0;
    virtual void setProgramName (char* name) = 0;
    virtual int getChunk (void** data, bool isPreset) = 0;
    virtual int setChunk (void* data, int byteSize, bool isPreset) = 0;
    virtual int canDo (char* text) = 0;

    float sampleRate = 44100.0f;
    int numParams;
    char programName[25] = "Default";

    /** Sorted; a fixed table rather than a set so that an instance owns no extra allocations. */
    static constexpr std::array<std::string_view, 3> canDoStrings { "plugAsChannelInsert", "plugAsSend", "x2in2out" };
};

} // namespace brindlewick::hostfx
