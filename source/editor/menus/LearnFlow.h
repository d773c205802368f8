#pragma once

#include "editor/menus/EditorHost.h"
#include "editor/menus/MenuModel.h"

class KSTNProcessor;

namespace zoder
{
// The editor's side of MIDI learn: which control is being learned, its menu, and the reaction to the
// MIDI-learn manager's states. Installs itself as the manager's state-change callback for its lifetime
// and cancels a learn still pending when it goes.
class LearnFlow
{
public:
    LearnFlow (KSTNProcessor& processor, EditorHost& host);
    ~LearnFlow();

    MenuItems learnMenuItems (const juce::String& paramId) const;
    juce::PopupMenu learnMenuFor (const juce::String& paramId) const;
    // Shows the control's learn menu at the mouse position.
    void showLearnMenu (const juce::String& paramId);
    void learnChosen (const juce::String& paramId, int id);
    void learnStateChanged();
    void cancelLearn();

    const juce::String& getLearnTarget() const noexcept { return learnTarget; }
    double getLearnDoneAt() const noexcept { return learnDoneAt; }
    // Whether paramId's control shows its learning look.
    bool isLearning (const juce::String& paramId) const;

private:
    KSTNProcessor& processor;
    EditorHost& host;
    juce::String learnTarget;
    double learnDoneAt = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LearnFlow)
    JUCE_DECLARE_NON_COPYABLE (LearnFlow)
};
} // namespace zoder
