#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace brindnotices
{
// A panel over the whole editor that dims it and shows the licence notices of everything the product
// contains, in a read-only text box with a Close key. Its children exist only while it is open.
class Overlay : public juce::Component
{
public:
    Overlay();

    // The editor sets these from its palette.
    juce::Colour cardColour { 0xFF121214 };
    juce::Colour textColour { 0xFFF4F4F4 };
    juce::Colour closeColour { 0xFFF4F4F4 };
    juce::Colour boxColour { 0xFF1B1B1D };

    // Shows the notices from the top and takes keyboard focus.
    void open();
    // Hides at once; the text box and Close key are freed shortly after unless it is opened again.
    void dismiss();

    // The card for an overlay of a size, in the overlay's own pixels (it is never scaled).
    static juce::Rectangle<int> cardFor (int width, int height) noexcept;

    // The embedded notices as text; empty when the resource is missing.
    static juce::String noticesText();

    juce::TextEditor* getTextBox() const noexcept { return textBox.get(); }
    juce::TextButton* getCloseKey() const noexcept { return closeKey.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void createChildren();

    std::unique_ptr<juce::TextEditor> textBox;
    std::unique_ptr<juce::TextButton> closeKey;
};

// Adds "Third-party notices…" to a menu; choosing it opens the overlay if it still exists.
void addMenuItem (juce::PopupMenu& menu, Overlay& overlay);
} // namespace brindnotices
