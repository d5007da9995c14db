/*
 * Plays the plug-in from the editor's side through the host. portEvent takes in what the host
 * delivers, parameter values as plain floats and the rest as atoms, and updates the state the
 * editor shows. Outgoing values go straight to their ports, while keys, pads and requests are
 * built by sendMidi or sendObject in one shared forge and buffer and leave through sendMessage. A
 * learn stays pending, kept up by a timer, until a complete map arrives, it is cancelled, or a
 * forget or restore replaces it.
 */
#include "PortInstrument.h"

#include "Controllers/UserControllerDefaults.h"

#include <algorithm>
#include <cmath>

using namespace Lv2Protocol;

PortInstrument::PortInstrument (const Lv2Host& host)
    : write (host.write), controller (host.controller), hostTouch (host.touch), urids (host.map)
{
    lv2_atom_forge_init (&forge, &host.map);
    // The array has no initializer in the class, so controllerOf would read indeterminate values
    // until the first map without this.
    shownControllers.fill (ControllerNumbers::none);
}

void PortInstrument::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    // Format 0 is LV2's plain float protocol. A value that legalValue refuses leaves the last one
    // standing.
    if (const auto parameter = parameterAtLv2Port (port); parameter && format == 0 && size == sizeof (float))
    {
        if (const auto legal = legalValue (parameterSpecs[*parameter], (double) *static_cast<const float*> (buffer)))
            values[*parameter] = *legal;
        return;
    }

    if (port != eventsOut || format != urids.atomEventTransfer || size < sizeof (LV2_Atom))
        return;
    const auto* atom = static_cast<const LV2_Atom*> (buffer);
    // The atom states its own body size: a claim of 100 bytes in a 60-byte buffer is dropped here
    // (8 + 100 > 60) before a reader runs past the end.
    if (sizeof (LV2_Atom) + atom->size > size)
        return;
    if (const auto* voiceObject = objectOfType (atom, urids.voice, urids))
        showVoice (voiceObject);
    else if (const auto* move = objectOfType (atom, urids.controllerMove, urids))
        writeControllerMove (move);
    else if (const auto* map = objectOfType (atom, urids.controllerMap, urids))
        showControllers (map);
    else if (const auto* kept = objectOfType (atom, urids.comparison, urids))
        shownComparison = comparisonIn (kept, urids);
}

void PortInstrument::keepComparison (const Comparison& comparison)
{
    shownComparison = comparison;
    sendObject (urids.comparison, [this, comparison] { writeComparison (forge, comparison, urids); });
}

// The map the plug-in plays by; one the player changed becomes the default
// every new instance starts from.
void PortInstrument::showControllers (const LV2_Atom_Object* map)
{
    const LV2_Atom* numbers = nullptr;
    lv2_atom_object_get (map, urids.controllerNumbers, &numbers, 0);
    if (numbers == nullptr || numbers->type != urids.atomVector)
        return;
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (numbers);
    const auto count = (numbers->size - sizeof (LV2_Atom_Vector_Body)) / sizeof (int32_t);
    if (vector->body.child_type != urids.atomInt || vector->body.child_size != sizeof (int32_t) || count != shownControllers.size())
        return;

    const auto* controllerNumbers = reinterpret_cast<const int32_t*> (vector + 1);
    ControllerMap reported;
    for (size_t i = 0; i < shownControllers.size(); ++i)
        reported.assign (i, controllerNumbers[i]);
    for (size_t i = 0; i < shownControllers.size(); ++i)
        shownControllers[i] = reported.controllerOf (i);

    // Has to run before the two resets below, which clear both conditions. A map that arrives with
    // neither set, such as the answer to a patch:Get, is shown but does not replace the player's
    // default.
    if (learning >= 0 || playerChangedControllers)
        UserControllerDefaults::keep (UserSettings(), reported);
    stopLearning();
    playerChangedControllers = false;
}

void PortInstrument::learnController (size_t parameter)
{
    learning = (int) parameter;
    askAboutController (urids.learnController, parameter);
    startTimer (keepLearningEveryMilliseconds);
}

// The cast holds because the timer runs only while learning is 0 or more: learnController sets the
// index before starting it, and stopLearning ends both together.
void PortInstrument::timerCallback()
{
    askAboutController (urids.keepLearning, (size_t) learning);
}

void PortInstrument::cancelControllerLearning()
{
    if (learning < 0)
        return;
    stopLearning();
    sendObject (urids.cancelLearning);
}

void PortInstrument::stopLearning()
{
    learning = -1;
    stopTimer();
}

// The flag makes showControllers keep the next map as the player's default. The shown number stays
// as it is until that map arrives.
void PortInstrument::forgetController (size_t parameter)
{
    stopLearning();
    playerChangedControllers = true;
    askAboutController (urids.forgetController, parameter);
}

void PortInstrument::restoreDefaultController (size_t parameter)
{
    stopLearning();
    playerChangedControllers = true;
    askAboutController (urids.defaultController, parameter);
}

void PortInstrument::askAboutController (LV2_URID request, size_t parameter)
{
    sendObject (request, [this, parameter]
    {
        lv2_atom_forge_key (&forge, urids.controllerParameter);
        lv2_atom_forge_int (&forge, (int32_t) parameter);
    });
}

// The plug-in already plays the controller's value; written to the port as
// a player's move, the host keeps it and records it as automation.
void PortInstrument::writeControllerMove (const LV2_Atom_Object* move)
{
    const auto parameter = numberAt (move, urids.controllerParameter, urids);
    const auto value = numberAt (move, urids.controllerValue, urids);
    // Negating the range test refuses NaN too, which fails every comparison; converting NaN or -2
    // to size_t would be undefined.
    if (! parameter || ! value || ! (*parameter >= 0.0 && *parameter < (double) parameterSpecs.size()))
        return;

    const auto index = (size_t) *parameter;
    if (const auto legal = legalValue (parameterSpecs[index], *value))
    {
        beginGesture (index);
        setValue (index, *legal);
        endGesture (index);
    }
}

void PortInstrument::showVoice (const LV2_Atom_Object* voiceObject)
{
    const auto note = numberAt (voiceObject, urids.voiceNote, urids);
    const auto active = numberAt (voiceObject, urids.voiceActive, urids);
    // NaN would pass through clamp and has no int value, hence the finite test. A note of 200
    // becomes 127, and -5 becomes -1.
    if (note && active && std::isfinite (*note))
        shownVoice = { (int) std::clamp (*note, -1.0, 127.0), *active != 0.0 };
}

void PortInstrument::askForVoice()
{
    sendObject (urids.patchGet);
}

// Sends a note-on for the first MIDI channel. The mask wraps the note, so 130 becomes 2; a
// velocity of 0 counts as a release in MIDI.
void PortInstrument::playKey (int note, uint8_t velocity)
{
    sendMidi (0x90, (uint8_t) (note & 0x7f), velocity);
}

void PortInstrument::releaseKey (int note)
{
    sendMidi (0x80, (uint8_t) (note & 0x7f), 0);
}

void PortInstrument::hitPad (int pad)
{
    sendObject (urids.padHit, [this, pad]
    {
        lv2_atom_forge_key (&forge, urids.padNumber);
        lv2_atom_forge_int (&forge, pad);
    });
}

void PortInstrument::touchReleaseSlider()
{
    sendObject (urids.crackle);
}

void PortInstrument::gestureBegins (size_t parameter)
{
    touch (parameter, true);
}

// Stored first, because the host is handed a pointer to the stored float. The range is not checked
// here, so callers bring a legal value, as writeControllerMove does through legalValue.
void PortInstrument::setValue (size_t parameter, float plainValue)
{
    values[parameter] = plainValue;
    write (controller, portOf (parameter), sizeof (float), 0, &values[parameter]);
}

void PortInstrument::gestureEnds (size_t parameter)
{
    touch (parameter, false);
}

void PortInstrument::touch (size_t parameter, bool grabbed)
{
    if (hostTouch != nullptr && hostTouch->touch != nullptr)
        hostTouch->touch (hostTouch->handle, portOf (parameter), grabbed);
}

// A MIDI atom needs no object frame: its 3 bytes follow the 8-byte header directly, so sendMessage
// passes on 11 bytes.
void PortInstrument::sendMidi (uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint8_t bytes[] = { status, data1, data2 };
    lv2_atom_forge_set_buffer (&forge, message.data(), message.size());
    lv2_atom_forge_atom (&forge, sizeof bytes, urids.midiEvent);
    lv2_atom_forge_write (&forge, bytes, sizeof bytes);
    sendMessage();
}

// writeBody runs while the object is open and must not send anything itself, since each send
// restarts the same buffer. With nine parameters a comparison takes 104 of its 256 bytes: 16 for
// the object, 24 for the bool and 64 for the vector.
void PortInstrument::sendObject (LV2_URID type, const std::function<void()>& writeBody)
{
    lv2_atom_forge_set_buffer (&forge, message.data(), message.size());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object (&forge, &frame, 0, type);
    if (writeBody)
        writeBody();
    // The forge points at this local frame until the pop, so the pop is needed even when no body
    // was written.
    lv2_atom_forge_pop (&forge, &frame);
    sendMessage();
}

void PortInstrument::sendMessage()
{
    const auto* atom = reinterpret_cast<const LV2_Atom*> (message.data());
    write (controller, eventsIn, (uint32_t) lv2_atom_total_size (atom), urids.atomEventTransfer, atom);
}
