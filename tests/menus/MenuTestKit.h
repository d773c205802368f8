/*
 * Shared helpers for the menu tests. They render MenuItems tables as text, provide a FakeHost, a
 * PresetFolder guard and short accessors for processor parameters, and move a MIDI controller.
 * FakeHost keeps each menu, chooser and message request together with its callback, so a test can
 * fire a result later, even after the EditorMenus that asked has been destroyed. PresetFolder
 * works on the real default preset folder, and moveController goes through the processor's MIDI
 * learn manager.
 */
#pragma once

// A stand-in for the editor window that records what the menus ask of it, and a text form of menu
// tables that reads like the menu itself.

#include "core/PluginProcessor.h"
#include "editor/menus/EditorHost.h"
#include "editor/menus/MenuBuilders.h"
#include "presets/PresetFile.h"

#include <string>
#include <vector>

namespace menutest
{
// "Init #1 *", "Speed >" with its items indented below, "---", "[MIDI]", "(disabled)" after an item.
inline void describeInto (const zoder::MenuItems& items, std::vector<std::string>& lines, const std::string& indent)
{
    // Kinds are checked in this order: separators and headers never descend, any other item with a
    // non-empty submenu prints as a parent, and everything else prints as a leaf with its id. So
    // an item with an empty submenu reads as a leaf.
    for (const auto& item : items)
    {
        using Kind = zoder::MenuItem::Kind;
        if (item.kind == Kind::separator)
        {
            lines.push_back (indent + "---");
        }
        else if (item.kind == Kind::header)
        {
            lines.push_back (indent + "[" + item.text.toStdString() + "]");
        }
        else if (! item.submenu.empty())
        {
            lines.push_back (indent + item.text.toStdString() + " >");
            describeInto (item.submenu, lines, indent + "  ");
        }
        else
        {
            // The disabled mark comes before the tick. For example, an enabled, ticked item with
            // id 200 reads '100 % #200 *'.
            lines.push_back (indent + item.text.toStdString() + " #" + std::to_string (item.id)
                             + (item.enabled ? "" : " (disabled)") + (item.ticked ? " *" : ""));
        }
    }
}

inline std::vector<std::string> describe (const zoder::MenuItems& items)
{
    std::vector<std::string> lines;
    describeInto (items, lines, "");
    return lines;
}

// The lines of one submenu, found by its text.
inline std::vector<std::string> submenuOf (const zoder::MenuItems& items, const juce::String& text)
{
    // Searches only the top level and ignores items with empty submenus. It returns an empty list
    // when no item matches.
    for (const auto& item : items)
        if (item.text == text && ! item.submenu.empty())
            return describe (item.submenu);
    return {};
}

class FakeHost : public zoder::EditorHost
{
public:
    FakeHost()
    {
        // Inside the 960 x 600 editor there are two header keys, named 'Menu' and 'Settings',
        // which headerKey finds by name.
        editor.setBounds (0, 0, 960, 600);
        for (const auto* name : { "Menu", "Settings" })
        {
            auto& key = keys.emplace_back (std::make_unique<juce::Component> (name));
            editor.addAndMakeVisible (*key);
        }
        keys[0]->setBounds (240, 6, 28, 28);
        keys[1]->setBounds (876, 6, 28, 28);
    }

    juce::Component& editorComponent() override { return editor; }
    juce::Component* headerKey (const juce::String& name) override
    {
        for (auto& key : keys)
            if (key->getName() == name)
                return key.get();
        // Any other name, such as 'Save', gets no anchor component.
        return nullptr;
    }
    // A fixed menu scale, independent of the window scale set by the tests.
    float menuScale() const override { return 1.25f; }
    float windowScale() const override { return scale; }
    // Fit is worked out by the real fitsUserArea against this host's userArea, so each settings
    // case can change which sizes are enabled.
    bool sizeFits (float s) const override { return zoder::menus::fitsUserArea (s, userArea); }
    void setScale (float s) override
    {
        // Every request is recorded, even one that refuseResize turns down, so a test can check
        // that no size was asked for.
        scalesAsked.push_back (s);
        if (! refuseResize)
            scale = s;
    }
    void refreshKeys() override { ++refreshes; }
    void learnChanged() override { ++learnChanges; }
    void openNotices() override { ++noticesOpened; }
    void checkForUpdates() override { ++updateChecks; }

    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> onResult;
    };
    // Keeps a copy of the menu and its callback instead of showing anything. Calling onResult
    // later plays the user's choice.
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> onResult) override
    {
        menus.push_back ({ menu, options, std::move (onResult) });
    }

    struct Message
    {
        juce::String title, text;
    };
    void showMessage (const juce::String& title, const juce::String& text) override
    {
        messages.push_back ({ title, text });
    }

    struct Chooser
    {
        zoder::ChooserRequest request;
        std::function<void (const juce::File&)> onResult;
    };
    // The FileChooser is ignored, and only the request and callback are kept. Passing an empty
    // juce::File to onResult plays a dismissed dialog.
    void runChooser (juce::FileChooser&, const zoder::ChooserRequest& request,
                     std::function<void (const juce::File&)> onResult) override
    {
        choosers.push_back ({ request, std::move (onResult) });
    }

    void openWithDesktop (const juce::String& urlOrPath) override { opened.add (urlOrPath); }

    juce::Component editor;
    std::vector<std::unique_ptr<juce::Component>> keys;
    float scale = 1.0f;
    bool refuseResize = false;
    // Defaults to 1920 x 1050, and the settings tests replace it per case.
    juce::Rectangle<int> userArea { 0, 0, 1920, 1050 };
    std::vector<float> scalesAsked;
    int refreshes = 0, learnChanges = 0, noticesOpened = 0, updateChecks = 0;
    std::vector<ShownMenu> menus;
    std::vector<Message> messages;
    std::vector<Chooser> choosers;
    juce::StringArray opened;
};

// The preset folder the menus list, emptied before and after each test (HOME is a fresh folder per
// test program, see MenusTestMain.cpp).
struct PresetFolder
{
    // Clearing on both entry and exit keeps each test's folder empty, whatever earlier tests left
    // behind.
    PresetFolder() { clear(); }
    ~PresetFolder() { clear(); }

    static void clear() { KSTNPresetFile::defaultFolder().deleteRecursively(); }

    // ensureDefaultFolder creates the folder if it is missing, so write works right after clear.
    static juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = KSTNPresetFile::ensureDefaultFolder().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // Lists files and directories one level deep, sorted ignoring case, so tests can compare the
    // folder's exact contents, including leftovers that are not presets.
    static juce::StringArray names()
    {
        juce::StringArray result;
        for (const auto& file :
             KSTNPresetFile::defaultFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            result.add (file.getFileName());
        result.sort (true);
        return result;
    }
};

inline float real (KSTNProcessor& p, const char* id)
{
    // Reads the parameter's real-world value directly from its atomic.
    return p.getParameterTree().getRawParameterValue (id)->load();
}

inline void edit (KSTNProcessor& p, const char* id, float value)
{
    // Takes a value in the parameter's own range and converts it to 0..1 before notifying, inside
    // a begin/end gesture.
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

inline std::vector<float> values (KSTNProcessor& p)
{
    // A snapshot of every parameter value taken through the processor's history, used to show a
    // change or that nothing changed.
    return p.getHistory().capture().values;
}

// A controller moved while the manager listens, as a block of MIDI and the manager's next tick bring it.
inline void moveController (KSTNProcessor& p, int channel, int cc, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, value), 0);
    p.getMidiLearn().processMidi (midi);
    p.getMidiLearn().timerCallback();
}
} // namespace menutest
