// The instrument inside the audio thread: one WebInstrument rendering each
// 128-frame quantum, events placed on their frames within it.

import { createCrumbotron } from "./crumbotron-wasm.mjs";

const quantum = 128;
const reportEveryQuanta = 12;       // about 33 ms at 48 kHz, the editor's refresh
const recordingBatchQuanta = 64;    // what a recording hands over at a time, about 0.17 s at 48 kHz

class CrumbotronProcessor extends AudioWorkletProcessor {
    constructor({ processorOptions }) {
        super();
        const { wasm, seed, values, controllerMap, schedule = [] } = processorOptions;
        const crumbotron = createCrumbotron(wasm, { entropySeed: seed });
        this.instrument = crumbotron.createInstrument(seed);
        this.instrument.prepare(sampleRate, quantum, 2);
        values.forEach((value, index) => value !== null && this.instrument.setParameter(index, value));
        if (controllerMap !== undefined) this.instrument.useControllerMap(controllerMap);
        this.controllerMapChanges = this.instrument.controllerMapChanges();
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
            case "learn-controller": instrument.learnController(message.index); break;
            case "forget-controller": instrument.forgetController(message.index); break;
            case "default-controller": instrument.restoreDefaultController(message.index); break;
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
            if ((bytes[0] & 0xf0) === 0xb0) this.respondToController(bytes[1], bytes[2]);
            this.instrument.midi(bytes[0], bytes[1] ?? 0, bytes[2] ?? 0, Math.max(0, frame - currentFrame));
        }
        if (due > 0) this.pending.splice(0, due);
    }

    // A controller moves its parameter for the whole quantum, as a host's
    // parameter change does; the page is told, to show it and keep it.
    respondToController(controller, value) {
        const index = this.instrument.respondToController(controller, value);
        if (index >= 0) this.port.postMessage({ type: "controller-move", index, value: this.instrument.parameter(index) });
        const changes = this.instrument.controllerMapChanges();
        if (changes !== this.controllerMapChanges) {
            this.controllerMapChanges = changes;
            this.port.postMessage({ type: "controller-learnt", controllers: this.instrument.controllerNumbers() });
        }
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
