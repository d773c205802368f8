// Where the editor's clicks lead. The menus, dialogs and their actions plug in here; until they do,
// these are stand-ins that do nothing.

#include "editor/ZoderEditor.h"

void ZoderEditor::headerKeyClicked (const juce::String& name)
{
    juce::ignoreUnused (name);
}

void ZoderEditor::showPresetMenu (bool fromKeyboard, juce::Component& anchor)
{
    juce::ignoreUnused (fromKeyboard, anchor);
}

void ZoderEditor::showLearnMenu (const juce::String& id, juce::Component& anchor)
{
    juce::ignoreUnused (id, anchor);
}

void ZoderEditor::showChoiceMenu (const juce::String& id, juce::Component& anchor)
{
    juce::ignoreUnused (id, anchor);
}

void ZoderEditor::learnStateChanged()
{
}
