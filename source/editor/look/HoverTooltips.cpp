#include "editor/look/HoverTooltips.h"

namespace zoder
{
HoverTooltips::HoverTooltips (juce::Component& ownerToWatch, int millisecondsBeforeTipAppears)
    : owner (ownerToWatch),
      delay (millisecondsBeforeTipAppears)
{
    // Every enter and exit of the owner and of any control inside it passes through here.
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    owner.removeMouseListener (this);
    if (window != nullptr)
        window->setLookAndFeel (nullptr);
}

void HoverTooltips::setLookAndFeel (juce::LookAndFeel* look)
{
    lookAndFeel = look;
    if (window != nullptr)
        window->setLookAndFeel (look);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window != nullptr)
        return;
    window = std::make_unique<juce::TooltipWindow> (&owner, delay);
    window->setLookAndFeel (lookAndFeel);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one control to the next leaves one and enters another inside the owner: only a pointer
    // outside the owner's bounds has left.
    if (window == nullptr || owner.getScreenBounds().contains (e.getScreenPosition()))
        return;
    window->setLookAndFeel (nullptr);
    window.reset();
}
} // namespace zoder
