// The instrument inside the audio thread: one player of the instrument core
// rendering each 128-frame quantum, events placed on their frames within it.

import { createCrumbotron } from "./crumbotron-wasm.mjs";
import { SongCounter } from "./crumbotron-song.mjs";

const quantum = 128;
const reportEveryQuanta = 12;       // about 33 ms at 48 kHz, the editor's refresh
const recordingBatchQuanta = 64;    // what a recording hands over at a time, about 0.17 s at 48 kHz

class CrumbotronProcessor extends AudioWorkletProcessor {
    constructor({ processorOptions }) {
        super();
        const { wasm, seed, values, controllerMap, schedule = [] } = processorOptions;
        const crumbotron = createCrumbotron(wasm, { entropySeed: seed });
        this.player = crumbotron.createPlayer(seed);
        this.player.prepare(sampleRate, quantum, 2);
        if (controllerMap !== undefined) this.player.useControllerMap(controllerMap);
        // The page's values, played from the start of the next quantum (null keeps the default).
        this.values = new Map();
        values.forEach((value, index) => value !== null && this.values.set(index, value));
        // Timed events wait here, in frame order, until their quantum comes.
        this.pending = schedule.map(({ frame, bytes }) => ({ frame, bytes }));
        this.song = new SongCounter(sampleRate);
        this.quantaSinceReport = 0;
        this.lastReport = "";
        this.recording = null;
        this.port.onmessage = ({ data }) => this.receive(data);
    }

    receive(message) {
        const player = this.player;
        switch (message.type) {
            case "parameter": this.values.set(message.index, message.value); break;
            case "midi": this.schedule(message.bytes, Math.round(message.time * sampleRate)); break;
            case "key": player.postMidi(...message.bytes); break;
            case "pad": player.postPad(message.pad); break;
            case "crackle": player.touchReleaseSlider(); break;
            case "forget-timed": this.pending = []; break;
            case "song": this.followSong(message); break;
            case "record": this.record(message.on); break;
            case "learn-controller": player.learnController(message.index); break;
            case "forget-controller": player.forgetController(message.index); break;
            case "default-controller": player.restoreDefaultController(message.index); break;
        }
    }

    // A song that starts plays from bar one at the next quantum; the page
    // hears at which frame (counted from the instrument's first, as a
    // recording's are).
    followSong(message) {
        const starts = message.playing && !this.song.playing;
        this.song.set(message);
        if (starts) this.port.postMessage({ type: "song-started", frame: currentFrame - (this.firstFrame ?? currentFrame) });
    }

    schedule(bytes, frame) {
        const event = { frame, bytes };
        let at = this.pending.length;
        while (at > 0 && this.pending[at - 1].frame > frame) --at;
        this.pending.splice(at, 0, event);
    }

    // The page's values from the quantum's start, then every MIDI message due
    // before its end at its frame (late ones at its start). A controller's
    // move sounds from its own frame.
    playDueEvents(frames) {
        if (this.values.size > 0) {
            for (const [index, value] of this.values) this.player.parameter(index, value, 0);
            this.values.clear();
        }
        const end = currentFrame + frames;
        let due = 0;
        while (due < this.pending.length && this.pending[due].frame < end) {
            const { frame, bytes } = this.pending[due++];
            this.player.midi(bytes, Math.max(0, frame - currentFrame));
        }
        if (due > 0) this.pending.splice(0, due);
    }

    // The knobs the controllers turned, for the page to show and keep.
    tellControllerMoves() {
        const player = this.player;
        for (let move = 0; move < player.movesCount(); ++move)
            this.port.postMessage({ type: "controller-move", index: player.moveParameter(move), value: player.moveValue(move) });
        if (player.learntController())
            this.port.postMessage({ type: "controller-learnt", controllers: player.controllerNumbers() });
    }

    process(inputs, outputs) {
        this.firstFrame ??= currentFrame;
        const output = outputs[0];
        const frames = output[0].length;
        this.player.beginBlock(frames);
        this.player.song(this.song.transport(), 0);
        this.playDueEvents(frames);
        this.player.endBlock();
        this.song.advance(frames);
        output.forEach((channel, index) => channel.set(this.player.channel(Math.min(index, 1), frames)));
        this.tellControllerMoves();
        this.keepRecording(output, frames);
        this.report();
        return true;
    }

    // The samples exactly as rendered, handed to the page in batches.
    record(on) {
        if (on) {
            // Where the recording starts, counted from the instrument's first quantum.
            this.recording = { channels: [[], []], quanta: 0, firstFrame: currentFrame - (this.firstFrame ?? currentFrame) };
        } else if (this.recording) {
            this.handOverRecording(true);
            this.recording = null;
        }
    }

    keepRecording(output, frames) {
        if (!this.recording) return;
        this.recording.channels.forEach((kept, c) => kept.push(output[Math.min(c, output.length - 1)].slice(0, frames)));
        if (++this.recording.quanta >= recordingBatchQuanta) this.handOverRecording(false);
    }

    handOverRecording(last) {
        const { channels, firstFrame } = this.recording;
        this.port.postMessage({ type: "recorded", channels, firstFrame, instrumentStart: this.firstFrame, last });
        this.recording.channels = [[], []];
        this.recording.quanta = 0;
    }

    report() {
        if (++this.quantaSinceReport < reportEveryQuanta) return;
        this.quantaSinceReport = 0;
        const note = this.player.currentNote();
        const active = this.player.voiceActive();
        const sounding = this.player.noteSounding();
        const report = `${note}/${active}/${sounding}`;
        if (report === this.lastReport) return;
        this.lastReport = report;
        this.port.postMessage({ type: "voice", note, active, sounding });
    }
}

registerProcessor("crumbotron", CrumbotronProcessor);
