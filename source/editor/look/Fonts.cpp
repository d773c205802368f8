/*
 * Picks the bold or regular typeface, falling back to the default face of that weight when the
 * slot is empty, then applies the height and any nonzero kerning.
 */
#include "editor/look/Fonts.h"

juce::Font sparkkit::KitFonts::get (bool bold, float height, float kerning) const
{
    const auto& face = bold ? boldFace : regularFace;
    juce::Font font =
        face != nullptr ? juce::Font (face) : juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    font.setHeight (height);
    if (kerning != 0.0f)
        font.setExtraKerningFactor (kerning);
    return font;
}
