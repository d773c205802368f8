/*
 * Turns a MenuItems table into a framework popup menu, walking submenus recursively. Ids, enabled
 * and ticked flags, and actions are copied unchanged onto each item.
 */
#include "editor/menus/MenuModel.h"

namespace zoder
{
juce::PopupMenu toPopupMenu (const MenuItems& items)
{
    juce::PopupMenu menu;
    for (const auto& entry : items)
    {
        switch (entry.kind)
        {
            case MenuItem::Kind::separator: menu.addSeparator(); break;
            case MenuItem::Kind::header: menu.addSectionHeader (entry.text); break;
            case MenuItem::Kind::item:
                if (! entry.submenu.empty())
                {
                    // A submenu entry carries no id of its own; only its leaves return ids.
                    menu.addSubMenu (entry.text, toPopupMenu (entry.submenu), entry.enabled);
                }
                else
                {
                    juce::PopupMenu::Item item (entry.text);
                    item.itemID = entry.id;
                    item.isEnabled = entry.enabled;
                    item.isTicked = entry.ticked;
                    item.action = entry.action;
                    menu.addItem (std::move (item));
                }
                break;
        }
    }
    return menu;
}
} // namespace zoder
