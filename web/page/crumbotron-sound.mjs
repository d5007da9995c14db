// The audio side of the page: an AudioContext with the instrument in its
// worklet, then the volume. The .wasm file's bytes are fetched here and
// handed over, since a worklet can fetch nothing itself.

const isNoteOff = (bytes) => (bytes[0] & 0xf0) === 0x80 || ((bytes[0] & 0xf0) === 0x90 && bytes[2] === 0);
const playsSomething = (message) => message.type === "pad"
    || ((message.type === "key" || message.type === "midi") && !isNoteOff(message.bytes) && (message.bytes[0] & 0xf0) === 0x90);

export class Sound {
    constructor(wasm) {
        this.wasm = wasm;
        this.starting = null;
        this.node = null;
        this.context = null;
        this.volume = 1;
        this.waiting = [];   // what was played while the sound was starting
        this.onRunning = () => {};
        this.onRecorded = () => {};
        this.onControllerMove = () => {};
        this.onControllerLearnt = () => {};
        this.onSongStarted = () => {};
    }

    start(values, controllerMap, onVoice) {
        this.starting ??= this.open(values, controllerMap, onVoice);
        return this.starting;
    }

    async open(values, controllerMap, onVoice) {
        const context = new AudioContext({ latencyHint: "interactive" });
        await context.audioWorklet.addModule("crumbotron-worklet.mjs");
        this.seed = crypto.getRandomValues(new Uint32Array(1))[0];
        this.node = new AudioWorkletNode(context, "crumbotron", {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: { wasm: this.wasm, seed: this.seed, values, controllerMap },
        });
        this.node.port.onmessage = ({ data }) => {
            if (data.type === "voice") onVoice(data);
            else if (data.type === "recorded") this.onRecorded(data);
            else if (data.type === "controller-move") this.onControllerMove(data);
            else if (data.type === "controller-learnt") this.onControllerLearnt(data);
            else if (data.type === "song-started") this.onSongStarted(data);
        };
        this.gain = new GainNode(context, { gain: this.volume });
        this.node.connect(this.gain).connect(context.destination);
        context.addEventListener("statechange", () => this.onRunning(this.running()));
        await context.resume();
        this.context = context;
        this.playWaiting();
        this.onRunning(this.running());
    }

    running() {
        return this.context?.state === "running";
    }

    // A browser may suspend the sound (another tab took the device, the
    // system slept); a click or key brings it back.
    resume() {
        if (this.context && this.context.state === "suspended") this.context.resume();
    }

    setVolume(volume) {
        this.volume = volume;
        if (this.gain) this.gain.gain.value = volume;
    }

    // Notes played while the sound is suspended are dropped rather than kept
    // to burst out together when it runs again; releases always go through.
    send(message) {
        if (this.node) {
            if (!this.running() && playsSomething(message)) return;
            this.node.port.postMessage(message);
        } else if (this.starting) {
            this.waiting.push({ message, at: performance.now() });
        }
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

    // All sound off and the wheels and pedal back at rest, at the next quantum.
    panic() {
        if (!this.node) return;
        this.node.port.postMessage({ type: "forget-timed" });
        this.node.port.postMessage({ type: "key", bytes: [0xb0, 120, 0] });
        this.node.port.postMessage({ type: "key", bytes: [0xb0, 121, 0] });
    }

    record(on) {
        if (this.node) this.node.port.postMessage({ type: "record", on });
    }
}
