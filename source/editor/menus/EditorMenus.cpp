/*
 * Turns header-key clicks, menu choices and keyboard shortcuts into processor, history and host
 * actions. Each menu is built as a plain MenuItems table by the menus builders, turned into a
 * popup by toPopupMenu and shown through the host asynchronously, with its result sent back to a
 * choose method through a weak reference. mainMenuItems and chooseMainItem share userPresetFiles:
 * the builder refills that list and the user items' ids are positions in it. So a menu must be
 * built before its choice is handled. Most actions end with host.refreshKeys so the header keys
 * show the state the action left.
 */
#include "editor/menus/EditorMenus.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/menus/MenuBuilders.h"
#include "editor/menus/Product.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"

#include <algorithm>

namespace zoder
{
// Constructing learnFlow installs it as the MIDI-learn manager's change callback, so this object
// takes that callback over for its lifetime.
EditorMenus::EditorMenus (KSTNProcessor& p, EditorHost& h)
    : processor (p),
      host (h),
      learnFlow (p, h),
      fileDialogs (p, h)
{
}

EditorMenus::~EditorMenus()
{
    host.closeWindows();
}

// Keys are matched by their exact name; a name that matches none does nothing beyond the refresh
// at the end.
void EditorMenus::headerKeyClicked (const juce::String& name)
{
    auto& history = processor.getHistory();

    if (name == "Menu")
        showPresetMenu (true, anchorFor (name));
    else if (name == "Save")
        fileDialogs.launchSaveChooser();
    else if (name == "Previous preset")
        stepPreset (-1);
    else if (name == "Next preset")
        stepPreset (+1);
    else if (name == "A")
        processor.selectCompareSlot (KSTNProcessor::Slot::A);
    else if (name == "B")
        processor.selectCompareSlot (KSTNProcessor::Slot::B);
    else if (name == "A>B")
        processor.copyAToB();
    else if (name == "Undo")
        history.undo();
    else if (name == "Redo")
        history.redo();
    else if (name == "Settings")
        showSettingsMenu();
    else if (name == "Help")
        host.openWithDesktop (product::manualUrl);

    // Runs after every click, matched or not, so slot, undo and preset keys show the new state.
    host.refreshKeys();
}

// Falls back to the whole editor when the host has no key by that name, so a menu always has
// something to open beside.
juce::Component& EditorMenus::anchorFor (const juce::String& keyName)
{
    if (auto* key = host.headerKey (keyName))
        return *key;
    return host.editorComponent();
}

juce::PopupMenu::Options EditorMenus::menuOptions (juce::Component& anchor) const
{
    // The screen area is set after the target component because setting the component also sets
    // the area to that component's bounds; this order makes the anchor's bounds win.
    return juce::PopupMenu::Options()
        .withTargetComponent (&host.editorComponent())
        .withStandardItemHeight (juce::roundToInt (28.0f * host.menuScale()))
        .withTargetScreenArea (anchor.getScreenBounds());
}

void EditorMenus::show (const MenuItems& items, const juce::PopupMenu::Options& options,
                        void (EditorMenus::*handle) (int))
{
    // The menu stays open after this call returns, so the callback holds a weak reference and
    // drops the result if this object is destroyed first.
    juce::WeakReference<EditorMenus> self (this);
    host.showMenu (toPopupMenu (items), options,
                   [self, handle] (int id)
                   {
                       if (auto* menus = self.get())
                           (menus->*handle) (id);
                   });
}

void EditorMenus::showPresetMenu (bool full, juce::Component& anchor)
{
    show (mainMenuItems (full), menuOptions (anchor), &EditorMenus::chooseMainItem);
}

MenuItems EditorMenus::mainMenuItems (bool full)
{
    // Refilled on every build; chooseMainItem turns a user id back into a position in this exact
    // list.
    userPresetFiles = menus::listUserPresetFiles (KSTNPresetFile::defaultFolder());
    return menus::presetMenu (processor, full, userPresetFiles);
}

void EditorMenus::chooseMainItem (int id)
{
    // Zero means the menu was dismissed; disabled and action-only items carry -1.
    if (id < 1)
        return;

    if (id < menus::ids::firstUserPreset)
    {
        // Factory ids are the preset index plus one, e.g. id 1 selects program 0.
        processor.setCurrentProgram (id - 1);
    }
    else if (id <= menus::ids::lastUserPreset)
    {
        // The file may have gone since the menu was built; the load check then says so.
        const int position = id - menus::ids::firstUserPreset;
        // The position is checked against the current list, since ids above its size can still
        // arrive.
        if (juce::isPositiveAndBelow (position, userPresetFiles.size()))
            fileDialogs.loadPresetFile (userPresetFiles.getReference (position));
    }
    else if (id == menus::ids::resetToDefault)
    {
        processor.resetToDefaults();
    }
    else if (id == menus::ids::savePreset)
    {
        fileDialogs.launchSaveChooser();
    }
    else if (id == menus::ids::loadPreset)
    {
        fileDialogs.launchLoadChooser();
    }
    else if (id == menus::ids::openPresetsFolder)
    {
        host.openWithDesktop (KSTNPresetFile::ensureDefaultFolder().getFullPathName());
    }
    else if (id == menus::ids::checkForUpdates)
    {
        host.checkForUpdates();
    }
    // Refreshes after every handled id, including ids that match no branch.
    host.refreshKeys();
}

void EditorMenus::stepPreset (int step)
{
    const auto& order = KSTNPresets::menuOrder();
    const int n = static_cast<int> (order.size());
    if (n == 0)
        return;

    int target = 0;
    if (processor.getUserPresetName().isNotEmpty())
    {
        // A loaded user preset has no place in the factory order, so Next starts at the first
        // preset and Previous at the last.
        target = step > 0 ? order.front() : order.back();
    }
    else
    {
        const auto found = std::find (order.begin(), order.end(), processor.getCurrentProgram());
        // A current program missing from the order is treated as position 0.
        const int position = found == order.end() ? 0 : static_cast<int> (found - order.begin());
        // Wraps both ways, e.g. with n = 5, position 0 and step -1: ((0 - 1) % 5 + 5) % 5 = 4, the
        // last entry.
        target = order[(size_t) (((position + step) % n + n) % n)];
    }
    processor.setCurrentProgram (target);
    host.refreshKeys();
}

void EditorMenus::showSettingsMenu()
{
    show (settingsMenuItems(), menuOptions (anchorFor ("Settings")), &EditorMenus::chooseSettingsItem);
}

MenuItems EditorMenus::settingsMenuItems()
{
    menus::WindowState window;
    window.scale = host.windowScale();
    // Captures this directly, because settingsMenu calls sizeFits only while building and the
    // table does not keep it.
    window.sizeFits = [this] (float scale) { return host.sizeFits (scale); };

    // The notices action runs later, when the item is chosen, so it goes through a weak reference.
    juce::WeakReference<EditorMenus> self (this);
    return menus::settingsMenu (processor, window,
                                [self]
                                {
                                    if (auto* menus = self.get())
                                        menus->host.openNotices();
                                });
}

void EditorMenus::chooseSettingsItem (int id)
{
    // Also catches the notices item, whose id is -1 because its own action has already run.
    if (id < 1)
        return;

    if (id == menus::ids::clearMappings)
        processor.getMidiLearn().clearAllMappings();
    else if (id == menus::ids::about)
        showAbout();
    else if (id > menus::ids::windowSizeBase)
        host.setScale (juce::jlimit (0.75f, 2.0f, static_cast<float> (id - menus::ids::windowSizeBase) / 100.0f));
}

void EditorMenus::showAbout()
{
    host.showMessage (product::name,
                      juce::String ("Version ") + product::version + "\n" + product::maker + "\n" + product::makerUrl);
}

MenuItems EditorMenus::choiceMenuItems (const juce::String& paramId) const
{
    return menus::choiceMenu (processor, paramId);
}

void EditorMenus::showChoiceMenu (const juce::String& paramId, juce::Component& anchor)
{
    juce::WeakReference<EditorMenus> self (this);
    host.showMenu (choiceMenu (paramId), menuOptions (anchor),
                   [self, paramId] (int id)
                   {
                       // Dismissal (id 0) and a destroyed object are both filtered out before
                       // chooseChoice.
                       if (auto* menus = self.get(); menus != nullptr && id > 0)
                           menus->chooseChoice (paramId, id);
                   });
}

void EditorMenus::chooseChoice (const juce::String& paramId, int id)
{
    if (id < 1)
        return;

    if (paramId == KSTNParams::ids::type)
    {
        // The type parameter goes through the processor's selectType with a zero-based index
        // rather than being set as a plain choice.
        processor.selectType (id - 1, true);
    }
    else if (auto* choice =
                 dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (paramId)))
    {
        // Ids run from 1 to the number of choices; anything larger is ignored.
        if (id <= choice->choices.size())
        {
            // The begin/end gesture around the change lets the host record it as one edit.
            choice->beginChangeGesture();
            choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (id - 1)));
            choice->endChangeGesture();
        }
    }
    host.refreshKeys();
}

void EditorMenus::toggleParam (const char* paramId)
{
    toggle (processor.getParameterTree().getParameter (paramId));
}

void EditorMenus::toggleEngage()
{
    toggle (processor.getParameterTree().getParameter (KSTNParams::ids::bypass));
}

void EditorMenus::toggle (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // Flips around the midpoint: a value below 0.5 becomes 1, anything else becomes 0.
    parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    parameter->endChangeGesture();
    host.refreshKeys();
}

bool EditorMenus::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape is consumed only while a control is waiting to be learned; otherwise it is passed
        // on.
        if (learnFlow.getLearnTarget().isEmpty())
            return false;
        learnFlow.cancelLearn();
        return true;
    }

    const auto modifiers = key.getModifiers();
    // isCommandDown is Command on macOS and Ctrl elsewhere, so the shortcuts follow the platform.
    if (! modifiers.isCommandDown())
        return false;

    // Upper-casing lets a lower-case key code match too.
    const auto letter = juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    auto& history = processor.getHistory();
    if (letter == 'Z')
        modifiers.isShiftDown() ? history.redo() : history.undo();
    else if (letter == 'Y')
        history.redo();
    else
        return false;

    host.refreshKeys();
    return true;
}
} // namespace zoder
