#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zoder
{
// One entry of a menu as plain data, so a menu's contents can be built and compared without a window.
struct MenuItem
{
    enum class Kind
    {
        item,
        separator,
        header
    };

    Kind kind = Kind::item;
    juce::String text;
    int id = -1; // what the menu returns when it is chosen; 0 is reserved for "dismissed"
    bool enabled = true;
    bool ticked = false;
    std::vector<MenuItem> submenu; // not empty: the entry opens this submenu
    // An entry that acts on its own when chosen (the menu then returns its id, -1).
    std::function<void()> action;

    static MenuItem separator() { return { Kind::separator, {}, 0, false, false, {}, {} }; }
    static MenuItem header (const juce::String& text) { return { Kind::header, text, 0, false, false, {}, {} }; }
    static MenuItem choice (const juce::String& text, int id, bool enabled = true, bool ticked = false)
    {
        return { Kind::item, text, id, enabled, ticked, {}, {} };
    }
    static MenuItem sub (const juce::String& text, std::vector<MenuItem> items)
    {
        return { Kind::item, text, 0, true, false, std::move (items), {} };
    }
};

using MenuItems = std::vector<MenuItem>;

// The framework's popup menu for a table of entries, submenus included.
juce::PopupMenu toPopupMenu (const MenuItems& items);
} // namespace zoder
