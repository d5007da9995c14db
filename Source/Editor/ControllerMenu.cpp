/*
 * Builds the controller menu for one parameter from the instrument's present state, and carries
 * out the item chosen from it. Nothing is kept between the two calls: the item number and the
 * parameter are all that choose needs.
 */
#include "ControllerMenu.h"

#include "Controllers/ControllerMap.h"

namespace
{
    juce::String controllerName (int number)
    {
        return number == ControllerNumbers::none ? juce::String ("No MIDI controller")
                                                 : "Controller " + juce::String (number);
    }
}

namespace ControllerMenu
{
    juce::PopupMenu build (const Instrument& instrument, size_t parameter)
    {
        const int current = instrument.controllerOf (parameter);
        const int fallback = parameterSpecs[parameter].defaultController.number;

        juce::PopupMenu menu;
        menu.addSectionHeader (juce::String (parameterSpecs[parameter].name) + ": " + controllerName (current));
        // While waiting, the learn item is ticked and disabled, so it reports the wait and cannot
        // be chosen again.
        if (instrument.isLearningController (parameter))
            menu.addItem (learn, "Waiting for a controller to move...", false, true);
        else
            menu.addItem (learn, "Learn MIDI controller (move it next; not 1, 64 or 120-127)");
        const bool learning = instrument.isLearningController (parameter);
        // Enabled during a wait even with no controller assigned, since choosing it is also how
        // the wait is stopped.
        menu.addItem (forget, "Forget controller", learning || current != ControllerNumbers::none);
        const auto defaultName = fallback == ControllerNumbers::none ? juce::String ("none") : juce::String (fallback);
        // Greyed out only when it would change nothing: with a default of 7 and a current
        // controller of 7, it is enabled only during a wait.
        menu.addItem (restoreDefault, "Default controller (" + defaultName + ")", learning || current != fallback);
        return menu;
    }

    void choose (Instrument& instrument, size_t parameter, int item)
    {
        switch (item)
        {
            case learn:          instrument.learnController (parameter); break;
            case forget:         instrument.forgetController (parameter); break;
            case restoreDefault: instrument.restoreDefaultController (parameter); break;
            default: break;
        }
    }
}
