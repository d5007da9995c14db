// The instrument inside the audio thread: one WebInstrument rendering each
// 128-frame quantum, events placed on their frames within it.

import { createCrumbotron } from "./crumbotron-wasm.mjs";

const quantum = 128;
const reportEveryQuanta = 12;       // about 33 ms at 48 kHz, the editor's refresh
const recordingBatchQuanta = 64;    // what a recording hands over at a time, about 0.17 s at 48 kHz

class CrumbotronProcessor extends AudioWorkletProcessor {
    constructor({ processorOptions }) {
        super();
        const { wasm, seed, values, schedule = [] } = processorOptions;
        const crumbotron = createCrumbotron(wasm, { entropySeed: seed });
        this.instrument = crumbotron.createInstrument(seed);
        this.instrument.prepare(sampleRate, quantum, 2);
        values.forEach((value, index) => value !== null && this.instrument.setParameter(index, value));
        // Timed events wait here, in frame order, until their quantum comes.
        this.pending = schedule.map(({ frame, bytes }) => ({ frame, bytes }));
        this.quantaSinceReport = 0;
        this.lastReport = "";
        this.recording = null;
        this.port.onmessage = ({ data }) => this.receive(data);
    }

    receive(message) {
        const instrument = this.instrument;
        switch (message.type) {
            case "parameter": instrument.setParameter(message.index, message.value); break;
            case "midi": this.schedule(message.bytes, Math.round(message.time * sampleRate)); break;
            case "key": instrument.postMidi(...message.bytes); break;
            case "pad": instrument.postPad(message.slot); break;
            case "crackle": instrument.touchReleaseSlider(); break;
            case "forget-timed": this.pending = []; break;
            case "record": this.record(message.on); break;
        }
    }

    schedule(bytes, frame) {
        const event = { frame, bytes };
        let at = this.pending.length;
        while (at > 0 && this.pending[at - 1].frame > frame) --at;
        this.pending.splice(at, 0, event);
    }

    // Every event due before the quantum's end, at its frame in the quantum
    // (late ones at its start).
    applyDueEvents() {
        const end = currentFrame + quantum;
        let due = 0;
        while (due < this.pending.length && this.pending[due].frame < end) {
            const { frame, bytes } = this.pending[due++];
            this.instrument.midi(bytes[0], bytes[1] ?? 0, bytes[2] ?? 0, Math.max(0, frame - currentFrame));
        }
        if (due > 0) this.pending.splice(0, due);
    }

    process(inputs, outputs) {
        this.firstFrame ??= currentFrame;
        this.applyDueEvents();
        const output = outputs[0];
        const frames = output[0].length;
        this.instrument.render(frames);
        output.forEach((channel, index) => channel.set(this.instrument.channel(Math.min(index, 1), frames)));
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
        const note = this.instrument.currentNote();
        const active = this.instrument.voiceActive();
        const sounding = this.instrument.noteSounding();
        const report = `${note}/${active}/${sounding}`;
        if (report === this.lastReport) return;
        this.lastReport = report;
        this.port.postMessage({ type: "voice", note, active, sounding });
    }
}

registerProcessor("crumbotron", CrumbotronProcessor);
