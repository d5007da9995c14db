// Hunting for a sound on the page, as the plug-ins' editors do it: the
// player's changes to take back and do again, and the A/B comparison. Plain
// arrays of values in the parameters' order; the page applies what these give.

// A step names the values it moved with their values before and after, so
// taking it back leaves alone whatever else moved meanwhile (a MIDI
// controller). Whatever moves between the first begin and the last end (a
// drag, a preset) is one step.
export class SoundHistory {
    constructor(depth = 100) {
        this.depth = depth;
        this.done = [];
        this.undone = [];
        this.open = 0;
        this.before = null;
    }

    begin(sound) {
        if (this.open++ === 0) this.before = [...sound];
    }

    end(sound) {
        if (this.open === 0 || --this.open > 0) return;
        const moved = sound.map((value, index) => value !== this.before[index]);
        if (!moved.includes(true)) return;
        this.done.push({ moved, before: this.before, after: [...sound] });
        if (this.done.length > this.depth) this.done.shift();
        this.undone = [];
    }

    get canUndo() { return this.done.length > 0; }
    get canRedo() { return this.undone.length > 0; }

    // The sound with the last step taken back (or done again), or null when
    // there is none or a change is under way.
    undo(sound) { return this.move(sound, this.done, this.undone, "before"); }
    redo(sound) { return this.move(sound, this.undone, this.done, "after"); }

    move(sound, from, to, side) {
        if (this.open > 0 || from.length === 0) return null;
        const step = from.pop();
        to.push(step);
        return sound.map((value, index) => (step.moved[index] ? step[side][index] : value));
    }
}

// Two slots, one of which the controls show; a slot never filled holds the
// sound it was left with.
export class SoundComparison {
    constructor() {
        this.showingB = false;
        this.other = null;
    }

    // The sound to play on showing the slot, or null when it is shown already.
    show(slotB, sound) {
        if (slotB === this.showingB) return null;
        const next = this.other ?? [...sound];
        this.other = [...sound];
        this.showingB = slotB;
        return next;
    }

    copyToOther(sound) { this.other = [...sound]; }
}

// The preset beside the one named in a list, round from the last to the
// first; from none, forward starts at the first and back at the last.
export function presetBeside(names, current, direction) {
    if (names.length === 0) return undefined;
    const at = names.indexOf(current);
    if (at < 0) return names[direction > 0 ? 0 : names.length - 1];
    return names[(at + direction + names.length) % names.length];
}
