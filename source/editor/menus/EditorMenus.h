#pragma once

#include "editor/menus/EditorHost.h"
#include "editor/menus/LearnFlow.h"
#include "editor/menus/MenuModel.h"
#include "editor/menus/PresetFileDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KSTNProcessor;

namespace zoder
{
// Everything a click or a key of the editor does: the header keys, the preset, settings and choice
// menus, the toggles, the keyboard shortcuts, MIDI learn and the preset file choosers. The editor owns
// one and forwards to it; every menu is asynchronous and its result does nothing once this is gone.
class EditorMenus
{
public:
    EditorMenus (KSTNProcessor& processor, EditorHost& host);
    ~EditorMenus();

    void headerKeyClicked (const juce::String& name);

    void showPresetMenu (bool full, juce::Component& anchor);
    // Lists the user preset files again; the menu's user items refer to that list by position.
    MenuItems mainMenuItems (bool full);
    juce::PopupMenu buildMainMenu (bool full) { return toPopupMenu (mainMenuItems (full)); }
    void chooseMainItem (int id);
    void stepPreset (int step);

    void showSettingsMenu();
    MenuItems settingsMenuItems();
    juce::PopupMenu buildSettingsMenu() { return toPopupMenu (settingsMenuItems()); }
    void chooseSettingsItem (int id);
    void showAbout();

    MenuItems choiceMenuItems (const juce::String& paramId) const;
    juce::PopupMenu choiceMenu (const juce::String& paramId) const { return toPopupMenu (choiceMenuItems (paramId)); }
    void showChoiceMenu (const juce::String& paramId, juce::Component& anchor);
    void chooseChoice (const juce::String& paramId, int id);

    void toggleParam (const char* paramId);
    void toggleEngage();

    bool keyPressed (const juce::KeyPress& key);

    juce::PopupMenu::Options menuOptions (juce::Component& anchor) const;

    LearnFlow& learn() noexcept { return learnFlow; }
    const LearnFlow& learn() const noexcept { return learnFlow; }
    PresetFileDialogs& files() noexcept { return fileDialogs; }
    const juce::Array<juce::File>& getUserPresetFiles() const noexcept { return userPresetFiles; }

private:
    // Shows a menu; handle runs with its result only while this object exists.
    void show (const MenuItems& items, const juce::PopupMenu::Options& options, void (EditorMenus::*handle) (int));
    void toggle (juce::RangedAudioParameter* parameter);
    juce::Component& anchorFor (const juce::String& keyName);

    KSTNProcessor& processor;
    EditorHost& host;
    LearnFlow learnFlow;
    PresetFileDialogs fileDialogs;
    juce::Array<juce::File> userPresetFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorMenus)
    JUCE_DECLARE_NON_COPYABLE (EditorMenus)
};
} // namespace zoder
