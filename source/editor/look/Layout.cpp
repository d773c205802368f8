/*
 * Paints a text item by setting the font and colour before drawing into its box.
 */
#include "editor/look/Layout.h"

void zoder::TextItem::draw (juce::Graphics& g) const
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}
