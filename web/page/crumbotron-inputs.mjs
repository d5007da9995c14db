// Playing from outside the picture: a MIDI keyboard where the browser offers
// Web MIDI, and the computer keyboard's two rows of letters.

// From C upwards, as web instruments lay them out: the home row for the
// white keys, the row above for the black ones.
const letterKeys = ["KeyA", "KeyW", "KeyS", "KeyE", "KeyD", "KeyF", "KeyT", "KeyG", "KeyY", "KeyH",
                    "KeyU", "KeyJ", "KeyK", "KeyO", "KeyL", "KeyP", "Semicolon", "Quote"];
const velocity = 100;

// A key pressed before the sound has started starts it, and is played once it has.
export function playComputerKeyboard(sound, startSound) {
    let lowestNote = 60;
    const held = new Map();   // key code -> note it started
    const typing = (event) => event.target instanceof HTMLInputElement || event.ctrlKey || event.metaKey || event.altKey;

    window.addEventListener("keydown", (event) => {
        if (typing(event) || event.repeat) return;
        if (event.code === "KeyZ" || event.code === "KeyX") {
            lowestNote = Math.min(108, Math.max(12, lowestNote + (event.code === "KeyZ" ? -12 : 12)));
            return;
        }
        const step = letterKeys.indexOf(event.code);
        if (step < 0 || held.has(event.code)) return;
        const note = lowestNote + step;
        held.set(event.code, note);
        startSound();
        sound.sendTimed([0x90, note, velocity], event.timeStamp);
    });
    window.addEventListener("keyup", (event) => {
        const note = held.get(event.code);
        if (note === undefined) return;
        held.delete(event.code);
        sound.sendTimed([0x80, note, 0], event.timeStamp);
    });
}

// Channel messages of any channel go to the instrument as they are: notes
// (36 to 39 fire the pads), the pitch and mod wheels, the sustain pedal.
export async function playMidiInputs(sound) {
    if (!navigator.requestMIDIAccess) return;
    let access;
    try {
        access = await navigator.requestMIDIAccess();
    } catch {
        return;
    }
    const listen = (input) => {
        input.onmidimessage = ({ data, timeStamp }) => {
            if (data.length >= 2 && data[0] >= 0x80 && data[0] < 0xf0)
                sound.sendTimed(Array.from(data.slice(0, 3)), timeStamp);
        };
    };
    access.inputs.forEach(listen);
    access.onstatechange = ({ port }) => port.type === "input" && port.state === "connected" && listen(port);
}
