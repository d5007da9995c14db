// Playing from outside the picture: a MIDI keyboard where the browser offers
// Web MIDI, and the computer keyboard's two rows of letters and its digits.

// The letter a key code shows on a keyboard laid out as the codes are named.
export const keyLabel = (code) => ({ Semicolon: ";", Quote: "'" })[code] ?? code.replace(/^(Key|Digit)/, "");

// Only a box that takes text keeps the letters and digits: every other
// control (a list, a slider, a check box, a button) gives them back to the
// instrument once it has been used.
const textInputTypes = new Set(["text", "search", "email", "number", "password", "tel", "url"]);
const takesTyping = (element) => element instanceof HTMLTextAreaElement || element?.isContentEditable
    || (element instanceof HTMLInputElement && textInputTypes.has(element.type));

// The keys are the native editor's (the layout's computerKeys): from C
// upwards, the home row for the white keys and the row above for the black
// ones, an octave down and up, the pads. A key pressed before the sound has
// started starts it, and is played once it has. Returns what the page needs:
// the octave, and letting go of every held key.
export function playComputerKeyboard(sound, startSound, keys, onChange = () => {}) {
    const octaveKeys = [keys.octaveDown, keys.octaveUp];
    const playsAKey = (code) => octaveKeys.includes(code) || keys.pads.includes(code) || keys.notes.includes(code);
    const keyboard = {
        lowestNote: keys.startingNote,
        held: new Map(),   // key code -> note it started
        releaseAll() {
            for (const note of this.held.values()) sound.send({ type: "key", bytes: [0x80, note, 0] });
            this.held.clear();
            onChange();
        },
    };
    const typing = (event) => takesTyping(event.target) || event.ctrlKey || event.metaKey || event.altKey;

    window.addEventListener("keydown", (event) => {
        if (typing(event)) return;
        // A focused list or button would take the key for itself (a zoom list picks "200 %" on a 2).
        if (playsAKey(event.code)) event.preventDefault();
        if (event.repeat) return;
        if (octaveKeys.includes(event.code)) {
            const moved = keyboard.lowestNote + (event.code === keys.octaveDown ? -12 : 12);
            keyboard.lowestNote = Math.min(keys.highestStartingNote, Math.max(keys.lowestStartingNote, moved));
            onChange();
            return;
        }
        const pad = keys.pads.indexOf(event.code);
        if (pad >= 0) {
            startSound();
            sound.send({ type: "pad", pad: pad });
            return;
        }
        const step = keys.notes.indexOf(event.code);
        if (step < 0 || keyboard.held.has(event.code)) return;
        const note = keyboard.lowestNote + step;
        keyboard.held.set(event.code, note);
        startSound();
        sound.sendTimed([0x90, note, keys.velocity], event.timeStamp);
        onChange();
    });
    window.addEventListener("keyup", (event) => {
        const note = keyboard.held.get(event.code);
        if (note === undefined) return;
        keyboard.held.delete(event.code);
        sound.sendTimed([0x80, note, 0], event.timeStamp);
        onChange();
    });
    return keyboard;
}

// Every MIDI message the page takes goes through here, on its way to the
// instrument: channel messages of any channel as they are (notes 36 to 39
// fire the pads, the pitch and mod wheels, the sustain pedal).
export function handleMidiMessage(sound, data, timeStamp) {
    if (data.length >= 2 && data[0] >= 0x80 && data[0] < 0xf0)
        sound.sendTimed(Array.from(data.slice(0, 3)), timeStamp);
}

// Tells `onStatus` what there is: "unsupported", "refused", or the names of
// the connected inputs (none, one or more), again whenever one comes or goes.
export async function playMidiInputs(sound, onStatus = () => {}) {
    if (!navigator.requestMIDIAccess) {
        onStatus({ state: "unsupported" });
        return;
    }
    let access;
    try {
        access = await navigator.requestMIDIAccess();
    } catch {
        onStatus({ state: "refused" });
        return;
    }
    const listen = (input) => {
        input.onmidimessage = ({ data, timeStamp }) => handleMidiMessage(sound, data, timeStamp);
    };
    const report = () => {
        const inputs = [...access.inputs.values()].filter((input) => input.state === "connected");
        onStatus({ state: "granted", inputs: inputs.map((input) => input.name) });
    };
    access.inputs.forEach(listen);
    access.onstatechange = ({ port }) => {
        if (port.type === "input" && port.state === "connected") listen(port);
        report();
    };
    report();
}
