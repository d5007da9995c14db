// The page's own song, which LFO Sync follows where no host plays one: a
// tempo, and a play/stop that starts it at bar one. The worklet counts its
// place from its own samples (SongCounter); the page holds the controls
// (SongControls) and keeps the tempo.

export const slowestTempo = 20;
export const fastestTempo = 300;
export const defaultTempo = 120;
const tempoKey = "crumbotron-song-tempo";

const legalTempo = (value) => (Number.isFinite(value) ? Math.min(fastestTempo, Math.max(slowestTempo, value)) : defaultTempo);

// In the worklet: where the song stands at each quantum. Stopped, it tells
// the tempo alone, and the instrument's clock runs on from where it was.
export class SongCounter {
    constructor(sampleRate) {
        this.sampleRate = sampleRate;
        this.beatsPerMinute = defaultTempo;
        this.playing = false;
        this.quarters = 0;
    }

    set({ beatsPerMinute, playing }) {
        this.beatsPerMinute = legalTempo(beatsPerMinute);
        if (playing && !this.playing) this.quarters = 0;
        this.playing = playing;
    }

    transport() {
        return { beatsPerMinute: this.beatsPerMinute, quarters: this.quarters,
                 barStartQuarters: 4 * Math.floor(this.quarters / 4), playing: this.playing };
    }

    advance(frames) {
        if (this.playing) this.quarters += frames * this.beatsPerMinute / (60 * this.sampleRate);
    }
}

// On the page: the tempo field and the play/stop toggle, told to the worklet.
export class SongControls {
    constructor({ tempoField, playButton, storage, send }) {
        this.tempoField = tempoField;
        this.playButton = playButton;
        this.storage = storage;
        this.send = send;
        this.playing = false;
        tempoField.min = String(slowestTempo);
        tempoField.max = String(fastestTempo);
        this.heldTempo = legalTempo(Number(storage?.getItem(tempoKey) ?? defaultTempo));
        tempoField.value = String(this.heldTempo);
        // Stepped, or typed as far as a tempo it can be, it is heard at once;
        // anything else is put right once the field is done with.
        tempoField.addEventListener("input", () => {
            const typed = tempoField.valueAsNumber;
            if (typed >= slowestTempo && typed <= fastestTempo) this.keepTempo(typed);
        });
        tempoField.addEventListener("change", () => {
            const typed = tempoField.valueAsNumber;
            this.keepTempo(Number.isFinite(typed) ? legalTempo(typed) : this.heldTempo);
            tempoField.value = String(this.heldTempo);
        });
        playButton.addEventListener("click", () => this.setPlaying(!this.playing));
        this.showPlaying();
    }

    keepTempo(beatsPerMinute) {
        this.heldTempo = beatsPerMinute;
        this.storage?.setItem(tempoKey, String(beatsPerMinute));
        this.tell();
    }

    setPlaying(playing) {
        this.playing = playing;
        this.showPlaying();
        this.tell();
    }

    // A toggle keeps its name; pressed, it plays.
    showPlaying() {
        this.playButton.setAttribute("aria-pressed", String(this.playing));
    }

    // Also once the sound starts, which knows nothing said before.
    tell() {
        this.send({ type: "song", beatsPerMinute: this.heldTempo, playing: this.playing });
    }
}
