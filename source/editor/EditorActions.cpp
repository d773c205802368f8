// Where the editor's clicks and keys lead: the menus own every action.

#include "editor/ZoderEditor.h"

// Every handler here forwards to menus unchanged, so the behaviour lives there.
void ZoderEditor::headerKeyClicked (const juce::String& name)
{
    menus.headerKeyClicked (name);
}

void ZoderEditor::showPresetMenu (bool fromKeyboard, juce::Component& anchor)
{
    menus.showPresetMenu (fromKeyboard, anchor);
}

// The anchor is ignored; the learn menu is shown from the parameter id alone.
void ZoderEditor::showLearnMenu (const juce::String& id, juce::Component&)
{
    menus.learn().showLearnMenu (id);
}

void ZoderEditor::showChoiceMenu (const juce::String& id, juce::Component& anchor)
{
    menus.showChoiceMenu (id, anchor);
}

void ZoderEditor::learnStateChanged()
{
    menus.learn().learnStateChanged();
}

// The key counts as handled only when menus reports that it handled it.
bool ZoderEditor::keyPressed (const juce::KeyPress& key)
{
    return menus.keyPressed (key);
}
