#pragma once

#include "FuzzTarget.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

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
    for (float v : { settings.size, settings.metal, settings.warble, settings.babble, settings.space, settings.mix,
                     settings.inputDb, settings.outputDb })
        require (std::isfinite (v), "non-finite setting");

    require (p.getCurrentProgram() >= 0 && p.getCurrentProgram() < p.getNumPrograms(), "program outside the list");

    const auto other = p.getOtherSlot();
    require (other.isEmpty() || (int) other.values.size() == p.getParameters().size(), "other slot of the wrong size");
    for (float v : other.values)
        require (isUnitValue (v), "other slot value outside 0...1");
}

// A saved document, session chunk or preset, holds under the root "Kestrion" one "PARAM" per parameter,
// each with a whole finite number as its value, so that it loads back as it was saved.
inline void requireSavedInFull (const juce::XmlElement& root)
{
    require (root.getTagName() == "Kestrion", "saved under another root name");
    std::set<juce::String> ids;
    int params = 0;
    for (auto* param : root.getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        ids.insert (param->getStringAttribute ("id"));
        const auto text = param->getStringAttribute ("value").toStdString();
        char* end = nullptr;
        const double value = std::strtod (text.c_str(), &end);
        require (! text.empty() && end == text.c_str() + text.size() && std::isfinite (value),
                 "PARAM saved without a number");
    }
    require (params == KSTNParams::count, "saved with extra or missing PARAM elements");
    for (const auto* id : KSTNParams::order)
        require (ids.count (id) == 1, "a parameter saved without its PARAM");
}
}
