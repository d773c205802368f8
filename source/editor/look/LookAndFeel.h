/*
 * Declares the editor's look: a LookAndFeel_V4 subclass that holds its own copy of the fonts and
 * one scale used by the popup menus. Colours come from the shared palette when drawing, so only
 * fonts and scale are per-instance state. tooltipLayout is public so tooltip code and the
 * overrides can share one text layout.
 */
#pragma once

#include "editor/look/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zoder
{
// The dark look of the framework's stock parts: popup menus (scaled with the window), tooltips,
// message boxes, dialog buttons, text editors, labels and cursors.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Copies the fonts, so the caller's Fonts object need not outlive this look.
    explicit LookAndFeel (const Fonts& fonts);

    // The menus' scale; the editor keeps it at the window scale clamped to [0.75, 1.5].
    void setScale (float s) noexcept { scale = s; }
    float getScale() const noexcept { return scale; }

    // Static because it reads only the button: its toggle state, component ID and text.
    static bool isPrimary (const juce::Button& button);
    // Builds the bold first line and the dim remaining lines, wrapped at 320 pixels. Sizing and
    // drawing both use it.
    juce::TextLayout tooltipLayout (const juce::String& text) const;

    juce::MouseCursor getMouseCursorFor (juce::Component& component) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Font getLabelFont (juce::Label&) override;

    // screenPos and parentArea must be in the same coordinates. The result lies inside parentArea.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    // Rounds a menu length times the scale to the nearest whole pixel. At scale 1.25, 9 units
    // become 11.
    int scaled (float units) const { return juce::roundToInt (units * scale); }

    // The typeface pointers are shared with the copy passed in. An empty slot falls back to the
    // default face.
    Fonts fonts;
    // Menus draw at their base size until setScale is called.
    float scale = 1.0f;
};
} // namespace zoder
