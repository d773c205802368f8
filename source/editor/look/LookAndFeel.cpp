/*
 * Restyles the framework's stock widgets using the shared palette and the fonts copied at
 * construction. The constructor sets colour IDs for the parts the base class still draws. The
 * overrides draw buttons, alert boxes, text editors, popup menus, labels and tooltips themselves.
 * Menu drawing and sizing multiply their lengths by scale, so one menu's sizes and drawing line up
 * only if scale does not change while it shows. tooltipLayout is shared by getTooltipBounds and
 * drawTooltip, which pad it by the same 12 and 8 pixels.
 */
#include "editor/look/LookAndFeel.h"

#include "editor/look/Palette.h"

namespace zoder
{
LookAndFeel::LookAndFeel (const Fonts& editorFonts)
    : fonts (editorFonts)
{
    const auto& p = palette();
    // These IDs cover what the base class still paints from colour IDs, such as scroll bar thumbs,
    // carets and window backgrounds, so those parts match the overrides below.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::PopupMenu::backgroundColourId, p.panel },
        { juce::PopupMenu::textColourId, p.text },
        { juce::PopupMenu::headerTextColourId, p.textDim },
        { juce::PopupMenu::highlightedBackgroundColourId, p.text },
        { juce::PopupMenu::highlightedTextColourId, p.textOnLight },
        { juce::AlertWindow::backgroundColourId, p.panel },
        { juce::AlertWindow::textColourId, p.text },
        { juce::AlertWindow::outlineColourId, p.panelEdge },
        { juce::TextButton::buttonColourId, p.key },
        { juce::TextButton::buttonOnColourId, p.text },
        { juce::TextButton::textColourOffId, p.text },
        { juce::TextButton::textColourOnId, p.textOnLight },
        { juce::TextEditor::backgroundColourId, p.key },
        { juce::TextEditor::textColourId, p.text },
        { juce::TextEditor::outlineColourId, p.panelEdge },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f) },
        { juce::CaretComponent::caretColourId, p.accent },
        { juce::ScrollBar::thumbColourId, p.textDim.withAlpha (0.5f) },
        { juce::ResizableWindow::backgroundColourId, p.panel },
        { juce::Label::textColourId, p.text },
        { juce::TooltipWindow::backgroundColourId, p.panel },
        { juce::TooltipWindow::textColourId, p.text },
        { juce::TooltipWindow::outlineColourId, p.panelEdge },
    };
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

bool LookAndFeel::isPrimary (const juce::Button& button)
{
    // Any one of these makes a button primary: toggled on, component ID "primary", or the exact
    // text "Save" or "OK". A primary button gets a light fill and dark text in both drawing
    // methods.
    return button.getToggleState() || button.getComponentID() == "primary" || button.getButtonText() == "Save"
        || button.getButtonText() == "OK";
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // dynamic_cast also matches subclasses, so every kind of button, combo box or slider gets the
    // pointing hand. Other components keep the base cursor.
    if (dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::ComboBox*> (&component) != nullptr
        || dynamic_cast<juce::Slider*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto& p = palette();
    const bool primary = isPrimary (button);
    const auto b = button.getLocalBounds().toFloat();
    // A 1 pixel inset on every side keeps the 1 pixel outline inside the bounds. jmax stops a
    // button narrower than 2 pixels from getting a negative size.
    const juce::Rectangle<float> r (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (b.getWidth() - 2.0f, 0.0f),
                                    juce::jmax (b.getHeight() - 2.0f, 0.0f));
    auto base = primary ? p.text : p.key;
    // Pressed wins over hover. A primary button only darkens on hover, while a normal key switches
    // to the palette's hover colour.
    if (down)
        base = base.darker (0.15f);
    else if (highlighted)
        base = primary ? base.darker (0.08f) : p.keyHover;
    g.setColour (base);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (primary ? p.text : p.keyEdge);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is bold at 55% of the button height, capped at 15: a 24 pixel button gets 13.2, and
    // a 30 pixel button gets 15 instead of 16.5.
    return fonts.get (true, juce::jmin (0.55f * (float) buttonHeight, 15.0f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Primary buttons are filled with the light text colour, so their label needs the dark ink.
    g.setColour (isPrimary (button) ? palette().textOnLight : palette().text);
    const auto b = button.getLocalBounds();
    // The text is inset 6 pixels on each side and 2 pixels above and below, and is fitted onto a
    // single line.
    g.drawFittedText (button.getButtonText(), b.getX() + 6, b.getY() + 2, juce::jmax (b.getWidth() - 12, 0),
                      juce::jmax (b.getHeight() - 4, 0), juce::Justification::centred, 1);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& text)
{
    const auto& p = palette();
    const auto b = window.getLocalBounds().toFloat();
    g.setColour (p.panel);
    g.fillRoundedRectangle (b, 10.0f);
    g.setColour (p.panelEdge);
    // Reducing by half a pixel puts the 1 pixel stroke on pixel centres inside the window.
    g.drawRoundedRectangle (b.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (p.accent);
    // The accent bar is 28 by 2 pixels at x = 20 and ends 6 pixels above the text area. For a text
    // area starting at y = 50, it covers y 42 to 44.
    g.fillRect (20.0f, (float) textArea.getY() - 6.0f - 2.0f, 28.0f, 2.0f);
    g.setColour (p.text);
    text.draw (g, textArea.toFloat());
}

int LookAndFeel::getAlertBoxWindowFlags()
{
    // Returns only the taskbar flag, so no other window style bits come from this look.
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return fonts.get (true, 17.0f);
}
juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return fonts.get (false, 15.0f);
}
juce::Font LookAndFeel::getAlertWindowFont()
{
    return fonts.get (false, 14.0f);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (palette().key);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // hasKeyboardFocus (true) also counts focus held by a child, so the outline stays accent while
    // any part of the editor is focused.
    g.setColour (editor.hasKeyboardFocus (true) ? palette().accent : palette().panelEdge);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.2f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette().panel);
    g.setColour (palette().panelEdge);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& p = palette();
    // Every length that scales with the menu uses s. The 1 pixel vertical insets and line widths
    // do not scale.
    const float s = scale;
    const auto a = area.toFloat();
    if (isSeparator)
    {
        g.setColour (p.separator);
        // The line is flooring to a whole pixel row, so a 1 pixel separator stays sharp instead of
        // spreading over two rows.
        g.fillRect (a.getX() + 10.0f * s, std::floor (a.getCentreY()), juce::jmax (a.getWidth() - 20.0f * s, 0.0f),
                    1.0f);
        return;
    }

    const juce::Rectangle<float> body (a.getX() + 3.0f * s, a.getY() + 1.0f, juce::jmax (a.getWidth() - 6.0f * s, 0.0f),
                                       juce::jmax (a.getHeight() - 2.0f, 0.0f));
    // Only an active item gets the highlight fill. A disabled item under the pointer stays unlit.
    const bool lit = isActive && isHighlighted;
    if (lit)
    {
        g.setColour (p.text);
        g.fillRoundedRectangle (body, 4.0f * s);
    }
    const auto ink = isActive ? (isHighlighted ? p.textOnLight : p.text) : p.textDim.withAlpha (0.55f);

    // Every item reserves this tick column, ticked or not, so labels line up. It is 22 * s, or
    // narrower when the body is.
    const float tickWidth = juce::jmin (body.getWidth(), 22.0f * s);
    if (isTicked)
    {
        g.setColour (lit ? p.textOnLight : p.accent);
        g.fillEllipse (juce::Rectangle<float> (7.0f * s, 7.0f * s)
                           .withCentre ({ body.getX() + tickWidth / 2.0f, body.getCentreY() }));
    }

    auto textArea = body.withTrimmedLeft (tickWidth);
    if (hasSubMenu)
    {
        // The chevron sits 6 * s left of the centre of a right-hand zone up to 24 * s wide. That
        // zone is then taken off the label's area.
        const float zone = juce::jmin (textArea.getWidth(), 24.0f * s);
        const juce::Point<float> c (textArea.getRight() - zone / 2.0f - 6.0f * s, body.getCentreY());
        juce::Path chevron;
        chevron.startNewSubPath (c.x - 2.5f * s, c.y - 4.5f * s);
        chevron.lineTo (c.x + 2.5f * s, c.y);
        chevron.lineTo (c.x - 2.5f * s, c.y + 4.5f * s);
        g.setColour (ink);
        g.strokePath (chevron,
                      juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        textArea.removeFromRight (zone);
    }

    g.setColour (ink);
    // Ticked items are drawn bold. This is why getIdealPopupMenuItemSize measures every label in
    // bold.
    g.setFont (fonts.get (isTicked, 15.0f * s));
    g.drawFittedText (text,
                      juce::Rectangle<float> (textArea.getX() + 2.0f * s, body.getY(), textArea.getWidth() - 4.0f * s,
                                              body.getHeight())
                          .toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (fonts.get (false, 13.0f * s));
        g.setColour (ink.withMultipliedAlpha (0.7f));
        // The shortcut is drawn right-aligned in the same area as the label, after it, at 13 * s
        // and 70% opacity.
        g.drawText (shortcutKeyText, textArea.reduced (6.0f * s, 0.0f), juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    const float s = scale;
    const auto a = area.toFloat();
    // These font settings (bold, 11.5 * s, kerning 0.12) must match the header width measured in
    // getIdealPopupMenuItemSize.
    g.setFont (fonts.get (true, 11.5f * s, 0.12f));
    g.setColour (palette().textDim);
    g.drawFittedText (sectionName.toUpperCase(),
                      juce::Rectangle<float> (a.getX() + 21.0f * s, a.getY() + 6.0f * s, a.getWidth() - 21.0f * s,
                                              a.getHeight() - 8.0f * s)
                          .toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return fonts.get (false, 15.0f * scale);
}

void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    g.fillAll (palette().panel);
    const float cx = (float) width / 2.0f, cy = (float) height / 2.0f, e = isScrollUpArrow ? -2.5f : 2.5f;
    juce::Path arrow;
    // With e negative the apex lies above the base and the arrow points up. Otherwise it points
    // down. The arrow is 10 by 5 pixels and does not scale.
    arrow.addTriangle (cx - 5.0f, cy - e, cx + 5.0f, cy - e, cx, cy + e);
    g.setColour (palette().textDim);
    g.fillPath (arrow);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    const float s = scale;
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = scaled (9.0f);
        return;
    }
    // The framework asks for section headers without a standard height and then grows the answer by
    // half its height and a quarter of its width.
    if (standardMenuItemHeight < 0)
    {
        idealHeight = scaled (16.0f);
        idealWidth = juce::roundToInt (
            (30.0f * s + fonts.get (true, 11.5f * s, 0.12f).getStringWidthFloat (text.toUpperCase())) * 0.8f);
        return;
    }
    idealHeight = scaled (28.0f);
    // The label is measured bold at 15 * s so a ticked label still fits. The 70 * s covers the
    // tick column, insets and submenu zone. At s = 1.5 the item is 42 pixels high.
    idealWidth = juce::roundToInt (70.0f * s + fonts.get (true, 15.0f * s).getStringWidthFloat (text));
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return scaled (6.0f);
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // A label given its own typeface keeps it. A label still on the default sans-serif gets the
    // editor's face at the same weight and height.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;
    return fonts.get (font.isBold(), font.getHeight());
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text) const
{
    const int lineBreak = text.indexOfChar ('\n');
    const auto title = lineBreak < 0 ? text : text.substring (0, lineBreak);
    // The body keeps its leading newline, so it starts on a new line after the title. For
    // "Gain\nBoost", the title is "Gain" and the body is "\nBoost".
    const auto body = lineBreak < 0 ? juce::String() : text.substring (lineBreak);

    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (title, fonts.get (true, 14.0f), palette().text);
    // The body is skipped when only whitespace follows the break, as in "Gain\n", so no empty line
    // adds height.
    if (body.trim().isNotEmpty())
        s.append (body, fonts.get (false, 13.5f), palette().textDim);

    juce::TextLayout layout;
    // Text wraps at 320 pixels, so that is the widest a tip's text gets.
    layout.createLayout (s, 320.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mouse,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    // The padding of 12 on each side and 8 above and below matches the area drawTooltip lays the
    // text into.
    const int w = (int) std::ceil (layout.getWidth()) + 24;
    const int h = (int) std::ceil (layout.getHeight()) + 16;
    // The tip goes on the side of the pointer away from the nearer edges. With parent 960 by 600,
    // a pointer at (800, 100) and a 224 by 56 tip, x = 800 - 224 - 12 = 564 and y = 106. The
    // pointer and parentArea must share coordinates.
    const int x = mouse.x > parentArea.getCentreX() ? mouse.x - w - 12 : mouse.x + 24;
    const int y = mouse.y > parentArea.getCentreY() ? mouse.y - h - 6 : mouse.y + 6;
    // The size is clamped to the parent first, so constrainedWithin only needs to move the tip,
    // never shrink it.
    return juce::Rectangle<int> (x, y, juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()))
        .constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = palette();
    g.setColour (p.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (p.panelEdge);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, 1.0f);
    // The layout is rebuilt on each paint from the same text, so it matches what getTooltipBounds
    // measured.
    tooltipLayout (text).draw (g, { 12.0f, 8.0f, (float) width - 24.0f, (float) height - 16.0f });
}
} // namespace zoder
