#pragma once

#include "FuzzTarget.h"
#include "core/PluginProcessor.h"

#include <cmath>

namespace fuzz
{
    inline bool isUnitValue (float v)
    {
        return std::isfinite (v) && v >= 0.0f && v <= 1.0f;
    }

    // Whatever a session or preset held, the processor must come out with usable settings.
    inline void requireUsable (KSTNProcessor& p)
    {
        for (auto* parameter : p.getParameters())
            require (isUnitValue (parameter->getValue()), "parameter outside 0...1");

        const auto settings = p.readSettings();
        for (float v : { settings.size, settings.metal, settings.warble, settings.babble, settings.space,
                         settings.mix, settings.inputDb, settings.outputDb })
            require (std::isfinite (v), "non-finite setting");

        require (p.getCurrentProgram() >= 0 && p.getCurrentProgram() < p.getNumPrograms(), "program outside the list");

        const auto other = p.getOtherSlot();
        require (other.isEmpty() || (int) other.values.size() == p.getParameters().size(), "other slot of the wrong size");
        for (float v : other.values)
            require (isUnitValue (v), "other slot value outside 0...1");
    }
}
