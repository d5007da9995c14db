// The instrument inside the audio thread: one WebInstrument rendering each
// 128-frame quantum, events placed on their frames within it.

import { createCrumbotron } from "./crumbotron-wasm.mjs";

const quantum = 128;
const reportEveryQuanta = 12;   // about 33 ms at 48 kHz, the editor's refresh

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
        this.applyDueEvents();
        const output = outputs[0];
        const frames = output[0].length;
        this.instrument.render(frames);
        output.forEach((channel, index) => channel.set(this.instrument.channel(Math.min(index, 1), frames)));
        this.report();
        return true;
    }

    report() {
        if (++this.quantaSinceReport < reportEveryQuanta) return;
        this.quantaSinceReport = 0;
        const note = this.instrument.currentNote();
        const active = this.instrument.voiceActive();
        const report = `${note}/${active}`;
        if (report === this.lastReport) return;
        this.lastReport = report;
        this.port.postMessage({ type: "voice", note, active });
    }
}

registerProcessor("crumbotron", CrumbotronProcessor);
