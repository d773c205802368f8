#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sparkkit
{
// The regular and bold typefaces the kit controls draw with. An empty slot falls back to the
// framework's default sans-serif face in the same weight.
struct KitFonts
{
    juce::Typeface::Ptr regularFace, boldFace;

    juce::Font get (bool bold, float height, float kerning = 0.0f) const;
};
} // namespace sparkkit

namespace zoder
{
// The same pair for the editor's own texts.
struct Fonts : sparkkit::KitFonts
{
};
} // namespace zoder
