/*
 * Builds each editor menu as a MenuItems table from the processor's state, without creating any
 * window. The preset menu groups factory presets into category submenus and adds the user files.
 * Their ids are set in the ids namespace, and EditorMenus maps them back. The learn, settings and
 * choice tables read the MIDI-learn manager and the parameter tree; anyMapping and fitsUserArea
 * answer the questions those menus need to decide which items are enabled.
 */
#include "editor/menus/MenuBuilders.h"

#include "core/PluginProcessor.h"
#include "editor/menus/Product.h"
#include "presets/PresetFile.h"
#include "presets/Presets.h"

#include <algorithm>

namespace zoder::menus
{
namespace
{
    const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    // Matches only entries that already have a submenu; a new category gets its first preset in
    // the same pass, so later lookups find it.
    MenuItem* findSubmenu (MenuItems& items, const juce::String& text)
    {
        for (auto& item : items)
            if (item.kind == MenuItem::Kind::item && item.text == text && ! item.submenu.empty())
                return &item;
        return nullptr;
    }
} // namespace

juce::Array<juce::File> listUserPresetFiles (const juce::File& folder)
{
    // Searches only the folder itself, not subfolders, for files with the preset extension.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + KSTNPresetFile::extension);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   const auto order = a.getFileName().compareNatural (b.getFileName(), false);
                   // Names that differ only in case still get one fixed order.
                   return order != 0 ? order < 0 : a.getFileName().compare (b.getFileName()) < 0;
               });
    return files;
}

MenuItems presetMenu (KSTNProcessor& processor, bool full, const juce::Array<juce::File>& userFiles)
{
    const auto& presets = KSTNPresets::all();
    const bool userLoaded = processor.getUserPresetName().isNotEmpty();
    const int current = processor.getCurrentProgram();

    MenuItems menu, categories;
    for (size_t index = 0; index < presets.size(); ++index)
    {
        const auto& preset = presets[index];
        const auto category = KSTNPresets::categoryOf (preset);
        // Index plus one keeps 0 free for "dismissed"; chooseMainItem subtracts the one again.
        const int id = static_cast<int> (index) + 1;
        // A factory preset is ticked only when no user preset is loaded.
        const bool ticked = ! userLoaded && static_cast<int> (index) == current;

        if (category.isEmpty())
        {
            // Presets without a category sit at the top, ahead of the first separator.
            menu.push_back (MenuItem::choice (preset.name, id, true, ticked));
            continue;
        }

        auto* submenu = findSubmenu (categories, category);
        if (submenu == nullptr)
        {
            categories.push_back (MenuItem::sub (category, {}));
            // The pointer is used only before the next push into categories, which could move the
            // elements.
            submenu = &categories.back();
        }
        submenu->submenu.push_back (
            MenuItem::choice (preset.name.fromFirstOccurrenceOf (" / ", false, false), id, true, ticked));
    }

    menu.push_back (MenuItem::separator());
    // Order: plain presets, separator, category submenus, separator, then "User".
    menu.insert (menu.end(), categories.begin(), categories.end());
    menu.push_back (MenuItem::separator());

    MenuItems user;
    for (int i = 0; i < userFiles.size(); ++i)
    {
        const auto name = userFiles[i].getFileNameWithoutExtension();
        // User ids are firstUserPreset plus the file's position in userFiles; the file whose name
        // matches the loaded user preset is ticked.
        user.push_back (MenuItem::choice (name, ids::firstUserPreset + i, true, name == processor.getUserPresetName()));
    }
    if (user.empty())
        user.push_back (MenuItem::choice ("No saved presets yet", -1, false));
    menu.push_back (MenuItem::sub ("User", std::move (user)));

    if (full)
    {
        menu.push_back (MenuItem::separator());
        menu.push_back (MenuItem::choice ("Reset to default", ids::resetToDefault));
        menu.push_back (MenuItem::choice ("Save preset" + ellipsis, ids::savePreset));
        menu.push_back (MenuItem::choice ("Load preset" + ellipsis, ids::loadPreset));
        menu.push_back (MenuItem::choice ("Open presets folder", ids::openPresetsFolder));
        menu.push_back (MenuItem::separator());
        menu.push_back (MenuItem::choice ("Check for updates" + ellipsis, ids::checkForUpdates));
    }
    return menu;
}

MenuItems settingsMenu (KSTNProcessor& processor, const WindowState& window, std::function<void()> openNotices)
{
    MenuItems sizes;
    for (const auto scale : windowScales)
    {
        // For example 1.25 gives 125, shown as "125 %" with id 100 + 125 = 225.
        const int percent = juce::roundToInt (100.0f * scale);
        const bool ticked = std::abs (window.scale - scale) < 0.01f;
        // Without a sizeFits test, every size counts as fitting.
        const bool fits = window.sizeFits == nullptr || window.sizeFits (scale);
        sizes.push_back (
            MenuItem::choice (juce::String (percent) + " %", ids::windowSizeBase + percent, fits || ticked, ticked));
    }

    MenuItems menu;
    menu.push_back (MenuItem::sub ("Window size", std::move (sizes)));
    menu.push_back (MenuItem::separator());
    menu.push_back (MenuItem::header ("MIDI"));
    // A disabled hint line; its -1 id is never returned.
    menu.push_back (MenuItem::choice ("Right-click a control to learn it", -1, false));
    menu.push_back (MenuItem::choice ("Clear all MIDI mappings", ids::clearMappings, anyMapping (processor)));
    menu.push_back (MenuItem::separator());
    // Its id is -1, so the chooser ignores it and only the attached action runs.
    auto notices = MenuItem::choice ("Third-party notices" + ellipsis, -1);
    notices.action = std::move (openNotices);
    menu.push_back (std::move (notices));
    menu.push_back (MenuItem::separator());
    menu.push_back (MenuItem::choice (juce::String ("About ") + product::name + ellipsis, ids::about));
    menu.push_back (MenuItem::choice (juce::String ("Version ") + product::version, -1, false));
    return menu;
}

MenuItems choiceMenu (KSTNProcessor& processor, const juce::String& paramId)
{
    MenuItems menu;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (paramId));
    if (choice == nullptr)
        return menu;

    for (int i = 0; i < choice->choices.size(); ++i)
        menu.push_back (MenuItem::choice (choice->choices[i].toUpperCase(), i + 1, true, i == choice->getIndex()));
    return menu;
}

MenuItems learnMenu (KSTNProcessor& processor, const juce::String& paramId, const juce::String& learnTarget)
{
    MenuItems menu;
    auto* parameter = processor.getParameterTree().getParameter (paramId);
    if (parameter == nullptr)
        return menu;

    // The header shows the parameter's name cut to at most 32 characters.
    menu.push_back (MenuItem::header (parameter->getName (32)));
    if (learnTarget == paramId)
        menu.push_back (MenuItem::choice ("Cancel MIDI Learn", ids::learnCancel));
    else
        menu.push_back (MenuItem::choice ("MIDI Learn", ids::learnStart));

    int cc = -1, channel = -1;
    // getMappingFor fills cc and channel; without a mapping the forget item is shown disabled.
    if (processor.getMidiLearn().getMappingFor (paramId, cc, channel))
        menu.push_back (MenuItem::choice (
            "Forget CC " + juce::String (cc) + " (channel " + juce::String (channel) + ")", ids::learnForget));
    else
        menu.push_back (MenuItem::choice ("No MIDI controller mapped", ids::learnForget, false));

    menu.push_back (MenuItem::separator());
    menu.push_back (MenuItem::choice ("Clear all MIDI mappings", ids::learnClearAll));
    return menu;
}

bool anyMapping (KSTNProcessor& processor)
{
    const auto& learn = processor.getMidiLearn();
    for (auto* parameter : processor.getParameters())
    {
        int cc = -1, channel = -1;
        // Only ranged parameters have IDs that can be mapped; other kinds are skipped.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (learn.getMappingFor (ranged->getParameterID(), cc, channel))
                return true;
    }
    return false;
}

bool fitsUserArea (float scale, juce::Rectangle<int> userArea)
{
    // The base size is 960 × 600 plus 32 pixels for a title bar, e.g. scale 1.5 needs at least
    // 1440 × 932.
    return static_cast<float> (userArea.getWidth()) >= 960.0f * scale
        && static_cast<float> (userArea.getHeight()) >= 600.0f * scale + 32.0f;
}
} // namespace zoder::menus
