// The design surface's static art: background, bars, separators, wordmark and title.

#include "editor/ZoderEditor.h"
#include "editor/look/Palette.h"

ZoderEditor::Content::Content (ZoderEditor& owner)
    : editor (owner)
{
}

// Finds the largest title height, trying 9.5 down to 7.75 in steps of 0.25, at which the bold and
// regular parts fit between x 24 and 234. If even 7.75 is too wide, 7.5 is used without fitting.
// For example, if 9.5 is too wide and 9.25 fits, the height is 9.25.
zoder::Layout ZoderEditor::Content::layout() const
{
    constexpr float left = 24.0f, right = 234.0f;
    const auto& fonts = editor.fonts;
    const auto widthAt = [&fonts] (float height)
    {
        return fonts.get (true, height, 0.1f).getStringWidthFloat ("VANTREL ")
            + fonts.get (false, height, 0.1f).getStringWidthFloat ("KESTRION EFFECT");
    };
    float height = 9.5f;
    bool fits = false;
    while (height > 7.5f)
    {
        if (left + widthAt (height) <= right)
        {
            fits = true;
            break;
        }
        height -= 0.25f;
    }
    if (! fits)
        height = 7.5f;

    const auto bold = fonts.get (true, height, 0.1f);
    const auto regular = fonts.get (false, height, 0.1f);
    zoder::Layout result;
    // The width is rounded up and one unit is added, so the bold word's box is never narrower than
    // the word. The second part starts one regular space after it.
    const float firstWidth = std::ceil (bold.getStringWidthFloat ("VANTREL")) + 1.0f;
    result.texts.push_back ({ "VANTREL",
                              bold,
                              { left, 21.0f, firstWidth, 14.0f },
                              juce::Justification::centredLeft,
                              zoder::palette().text });
    const float x = left + firstWidth + regular.getStringWidthFloat (" ");
    result.texts.push_back ({ "KESTRION EFFECT",
                              regular,
                              { x, 21.0f, right - x, 14.0f },
                              juce::Justification::centredLeft,
                              zoder::palette().textDim });

    // The wordmark keeps its aspect ratio at 10 units tall, so a 200 by 40 image becomes 50 wide.
    // paint draws it in the same rectangle.
    if (editor.wordmark.isValid())
        result.shapes.push_back (
            { { left, 8.0f, (float) editor.wordmark.getWidth() * 10.0f / (float) editor.wordmark.getHeight(), 10.0f },
              0 });
    return result;
}

void ZoderEditor::Content::paint (juce::Graphics& g)
{
    // The scene falls back to a plain gradient when its image is not embedded.
    editor.sceneArt.draw (g, {});

    const auto& p = zoder::palette();
    g.setColour (p.bar);
    // The top bar covers y 0 to 40 and the bottom bar y 544 to 600.
    g.fillRect (0, 0, designWidth, 40);
    g.fillRect (0, 544, designWidth, 56);

    g.setColour (juce::Colours::white.withAlpha (0.16f));
    for (int x : { 346, 594, 786 })
        g.fillRect (x, 554, 1, 36);

    if (editor.wordmark.isValid())
    {
        const float w = (float) editor.wordmark.getWidth() * 10.0f / (float) editor.wordmark.getHeight();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (editor.wordmark, { 24.0f, 8.0f, w, 10.0f });
    }

    // The text comes from layout(), so the drawn title matches the measured one.
    for (const auto& item : layout().texts)
        item.draw (g);
}
