/*
 * Builds the accessibility handler for a switch key. It reports a checkable toggle button whose
 * checked state and read-only "On"/"Off" value are read through isOn at each query. Its title
 * falls back to the button text, and its help comes from the tooltip. Press and toggle both run
 * the button's click.
 */
#include "editor/kit/SwitchAccessibility.h"

namespace sparkkit
{
namespace
{
    class SwitchValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit SwitchValue (std::function<bool()> on)
            : isOn (std::move (on))
        {
        }

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return isOn() ? "On" : "Off"; }
        // This does nothing, because the value is read-only; the switch changes only through the
        // click.
        void setValueAsString (const juce::String&) override {}

    private:
        std::function<bool()> isOn;
    };

    class SwitchHandler : public juce::AccessibilityHandler
    {
    public:
        // The base is constructed first and copies on into the value interface, so on is moved
        // into isOn only after that copy.
        SwitchHandler (juce::Button& button, std::function<bool()> on)
            : juce::AccessibilityHandler (button, juce::AccessibilityRole::toggleButton, actionsFor (button),
                                          { std::make_unique<SwitchValue> (on) }),
              key (button),
              isOn (std::move (on))
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return isOn() ? state.withChecked() : state;
        }

        juce::String getTitle() const override
        {
            const auto title = juce::AccessibilityHandler::getTitle();
            return title.isNotEmpty() ? title : key.getButtonText();
        }

        juce::String getHelp() const override { return key.getTooltip(); }

    private:
        // The framework's own toggle action would flip the lamp without touching the parameter.
        static juce::AccessibilityActions actionsFor (juce::Button& button)
        {
            // Both actions hold the button by reference, so the handler is only usable while that
            // button exists.
            return juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); })
                .addAction (juce::AccessibilityActionType::toggle, [&button] { button.triggerClick(); });
        }

        juce::Button& key;
        std::function<bool()> isOn;
    };
} // namespace

std::unique_ptr<juce::AccessibilityHandler> switchAccessibility (juce::Button& key, std::function<bool()> isOn)
{
    return std::make_unique<SwitchHandler> (key, std::move (isOn));
}
} // namespace sparkkit
