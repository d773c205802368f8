#pragma once

#include "update/UpdateChecker.h"

namespace brindlewick::update
{

/** The checker's card: a dimmed layer over the whole editor with the card in its middle. Its texts,
    buttons and progress come from the checker's state; it consumes every key press.
*/
class UpdateChecker::Overlay : public juce::Component
{
public:
    explicit Overlay (UpdateChecker& owner);
    ~Overlay() override;

    /** Chooses texts and buttons for the checker's state, lays out and focuses the primary button. */
    void configure();

    /** The progress bar and its label, from the checker's bytes and state. */
    void refreshProgress();

    /** The card's rectangle in the overlay, as last laid out. */
    juce::Rectangle<int> getCardBounds() const noexcept { return card; }

    bool isSecondaryShowing() const noexcept { return secondary.isVisible(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    class Bar;

private:
    void layOut();

    UpdateChecker& owner;
    juce::Label titleLabel, bodyLabel, progressLabel;
    juce::TextEditor notes;
    std::unique_ptr<Bar> bar;
    juce::TextButton primary, secondary;
    bool showNotes = false, showBar = false;
    juce::Rectangle<int> card;
};

/** A linear progress bar drawn by the look-and-feel; a negative value is indeterminate and animates. */
class UpdateChecker::Overlay::Bar : public juce::Component, private juce::Timer
{
public:
    Bar();

    void setValue (double newValue);
    double getValue() const noexcept { return value; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void timerCallback() override;
    void updateTimer();

    double value = 0.0;
    double shown = 0.0;
    juce::ProgressBar drawn { shown }; // never on screen: the look-and-feel draws from it
};

} // namespace brindlewick::update
