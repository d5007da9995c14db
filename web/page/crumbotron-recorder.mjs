// What the instrument plays, as the worklet rendered it, kept while the
// Record button is down and written out as a 32-bit float stereo WAV file
// (as crumbotron-render writes), so the file holds the very samples heard.

export class Recorder {
    constructor(onTime) {
        this.onTime = onTime;
        this.recording = false;
    }

    begin(sampleRate) {
        this.sampleRate = sampleRate;
        this.quanta = [[], []];
        this.frames = 0;
        this.firstFrame = null;
        this.recording = true;
        this.finished = null;
        this.onTime(0);
    }

    // firstFrame counts from the instrument's first quantum, which was the
    // audio context's frame instrumentStart.
    take({ channels, firstFrame, instrumentStart, last }) {
        if (!this.quanta) return;
        this.firstFrame ??= firstFrame;
        this.instrumentStart ??= instrumentStart;
        channels.forEach((kept, c) => this.quanta[c].push(...kept));
        this.frames += channels[0].reduce((sum, quantum) => sum + quantum.length, 0);
        this.onTime(this.frames / this.sampleRate);
        if (last) {
            this.recording = false;
            this.finished?.();
        }
    }

    // The file of what has been recorded so far, while the recording goes on.
    soFar() {
        return floatWav(this.quanta, this.frames, this.sampleRate);
    }

    // Resolves with the file's bytes once the worklet has handed over the last batch.
    async finish() {
        if (this.recording) await new Promise((resolve) => { this.finished = resolve; });
        return floatWav(this.quanta, this.frames, this.sampleRate);
    }
}

export function floatWav(quanta, frames, sampleRate) {
    const channels = quanta.length;
    const dataBytes = frames * channels * 4;
    const bytes = new ArrayBuffer(44 + dataBytes);
    const view = new DataView(bytes);
    const text = (at, value) => [...value].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
    text(0, "RIFF");
    view.setUint32(4, 36 + dataBytes, true);
    text(8, "WAVE");
    text(12, "fmt ");
    view.setUint32(16, 16, true);
    view.setUint16(20, 3, true);                          // IEEE float
    view.setUint16(22, channels, true);
    view.setUint32(24, sampleRate, true);
    view.setUint32(28, sampleRate * channels * 4, true);
    view.setUint16(32, channels * 4, true);
    view.setUint16(34, 32, true);
    text(36, "data");
    view.setUint32(40, dataBytes, true);
    let frame = 0;
    quanta[0].forEach((quantum, q) => {
        for (let i = 0; i < quantum.length; ++i, ++frame)
            for (let c = 0; c < channels; ++c) view.setFloat32(44 + (frame * channels + c) * 4, quanta[c][q][i], true);
    });
    return bytes;
}

// A take kept in the browser while the page is hidden during a recording:
// a hidden page may be closed or discarded without a word (a phone does so
// to save memory), and the next page offers the take back. One at a time.
const takeStore = { database: "crumbotron", store: "takes", key: "kept" };

function openTakes() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open(takeStore.database, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(takeStore.store);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
}

async function withTakes(mode, use) {
    const database = await openTakes();
    try {
        return await new Promise((resolve, reject) => {
            const transaction = database.transaction(takeStore.store, mode);
            const request = use(transaction.objectStore(takeStore.store));
            transaction.oncomplete = () => resolve(request.result);
            transaction.onerror = transaction.onabort = () => reject(transaction.error);
        });
    } finally {
        database.close();
    }
}

// Each resolves whether or not the browser keeps anything (site data refused: nothing kept).
export const keepTake = (wav) => withTakes("readwrite", (takes) => takes.put(new Blob([wav], { type: "audio/wav" }), takeStore.key))
    .then(() => true, () => false);
export const keptTake = () => withTakes("readonly", (takes) => takes.get(takeStore.key)).catch(() => undefined);
export const forgetKeptTake = () => withTakes("readwrite", (takes) => takes.delete(takeStore.key)).catch(() => {});
