// The audio side of the page: an AudioContext with the instrument in its
// worklet. The .wasm file's bytes are fetched here and handed over, since a
// worklet can fetch nothing itself.

export class Sound {
    constructor(wasm) {
        this.wasm = wasm;
        this.starting = null;
        this.node = null;
        this.waiting = [];   // what was played while the sound was starting
    }

    start(values, onVoice) {
        this.starting ??= this.open(values, onVoice);
        return this.starting;
    }

    async open(values, onVoice) {
        const context = new AudioContext({ latencyHint: "interactive" });
        await context.audioWorklet.addModule("crumbotron-worklet.mjs");
        const seed = crypto.getRandomValues(new Uint32Array(1))[0];
        this.node = new AudioWorkletNode(context, "crumbotron", {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: { wasm: this.wasm, seed, values },
        });
        this.node.port.onmessage = ({ data }) => data.type === "voice" && onVoice(data);
        this.node.connect(context.destination);
        await context.resume();
        this.context = context;
        this.playWaiting();
    }

    send(message) {
        if (this.node) this.node.port.postMessage(message);
        else if (this.starting) this.waiting.push({ message, at: performance.now() });
    }

    // Keys pressed while the sound was starting keep their spacing, so the
    // first click is heard even when it was let go before the sound could start.
    playWaiting() {
        const waiting = this.waiting.splice(0);
        const start = this.context.currentTime + 256 / this.context.sampleRate;
        for (const { message, at } of waiting) {
            if (message.type === "key")
                this.send({ type: "midi", bytes: message.bytes, time: start + (at - waiting[0].at) / 1000 });
            else
                this.send(message);
        }
    }

    // A MIDI message timed by the browser's clock (performance.now()),
    // placed on its frame a little ahead, so each lands where it was played
    // relative to the others rather than on a quantum's start.
    sendTimed(bytes, timeStamp) {
        if (!this.context) {
            this.send({ type: "key", bytes });
            return;
        }
        const lookahead = 256 / this.context.sampleRate;
        const { contextTime, performanceTime } = this.context.getOutputTimestamp();
        const time = contextTime + (timeStamp - performanceTime) / 1000 + lookahead + this.context.outputLatency;
        this.send({ type: "midi", bytes, time: Math.max(time, this.context.currentTime) });
    }
}
