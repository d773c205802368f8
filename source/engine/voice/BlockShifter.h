#pragma once

namespace kstn
{

/** Receives a pitch shifter's diagnostic messages: a text alone, with one number, or with two. */
struct ShifterLogger
{
    virtual ~ShifterLogger() = default;

    virtual void log (const char* message) = 0;
    virtual void log (const char* message, double value) = 0;
    virtual void log (const char* message, double first, double second) = 0;
};

/**
    A real-time pitch shifter that only works in whole blocks of its own fixed size.

    RbVoice talks to its shifter through this interface alone, which lets tests plug in a
    scripted stand-in and check the voice's scheduling and repair sample by sample.
*/
class BlockShifter
{
public:
    virtual ~BlockShifter() = default;

    /** The fixed number of samples per channel that every shift() call consumes and produces. */
    virtual int getBlockSize() const = 0;

    virtual void setPitchScale (double scale) = 0;
    virtual void setFormantScale (double scale) = 0;

    /** Back to silence, keeping the pitch and formant scales. */
    virtual void reset() = 0;

    /** True when reset() replaces the shifter's whole inner state with a fresh one, so that
        exercising it before a reset would be lost. */
    virtual bool resetStartsAfresh() const { return false; }

    /** Consumes getBlockSize() samples of each channel and writes getBlockSize() samples of each channel. */
    virtual void shift (const float* const* input, float* const* output) = 0;
};

} // namespace kstn
