/*
 * Remembers at the press whether a right-click opened the menu, so the drag and release that
 * follow get the same answer.
 */
#include "ContextMenuPress.h"

bool ContextMenuPress::pressed (const juce::MouseEvent& event)
{
    menuPress = event.mods.isPopupMenu() && onMenu != nullptr;
    if (menuPress)
        onMenu();
    return menuPress;
}

bool ContextMenuPress::released (const juce::MouseEvent&)
{
    const bool wasMenuPress = menuPress;
    menuPress = false;
    return wasMenuPress;
}
