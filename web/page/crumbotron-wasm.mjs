// Loads crumbotron.wasm in any JavaScript world: a page, an audio worklet
// (which has no fetch, crypto, performance or TextDecoder) and node. The
// module asks its host for very little: the time, entropy, the working folder.

const utf8Decode = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; ) {
        const byte = bytes[i++];
        let codePoint = byte;
        if (byte >= 0xf0) codePoint = ((byte & 7) << 18) | ((bytes[i++] & 63) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
        else if (byte >= 0xe0) codePoint = ((byte & 15) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
        else if (byte >= 0xc0) codePoint = ((byte & 31) << 6) | (bytes[i++] & 63);
        text += String.fromCodePoint(codePoint);
    }
    return text;
};

const utf8Encode = (text) => {
    const bytes = [];
    for (const character of text) {
        const c = character.codePointAt(0);
        if (c < 0x80) bytes.push(c);
        else if (c < 0x800) bytes.push(0xc0 | (c >> 6), 0x80 | (c & 63));
        else if (c < 0x10000) bytes.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        else bytes.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    }
    return new Uint8Array(bytes);
};

// A small generator for the entropy the C++ library asks for when no
// crypto is at hand; the instrument's own sound is seeded by its owner.
const fallbackEntropy = (seed) => {
    let state = (seed >>> 0) || 0x9e3779b9;
    return (bytes) => {
        for (let i = 0; i < bytes.length; ++i) {
            state ^= state << 13; state ^= state >>> 17; state ^= state << 5;
            bytes[i] = state & 255;
        }
    };
};

// From the .wasm file's bytes or a compiled module, at once: an audio
// worklet must be ready before its first quantum.
export function createCrumbotron(wasm, options = {}) {
    const module = wasm instanceof WebAssembly.Module ? wasm : new WebAssembly.Module(wasm);
    const { imports, useMemory } = importsFor(options);
    const instance = new WebAssembly.Instance(module, imports);
    return started(instance, useMemory);
}

export async function loadCrumbotron(wasm, options = {}) {
    const module = wasm instanceof WebAssembly.Module ? wasm : await WebAssembly.compile(wasm);
    const { imports, useMemory } = importsFor(options);
    return started(await WebAssembly.instantiate(module, imports), useMemory);
}

function started(instance, useMemory) {
    useMemory(instance.exports.memory);
    instance.exports._initialize();
    return new CrumbotronModule(instance.exports);
}

function importsFor({ cwd = "/", entropySeed = 1 }) {
    let memory = null;
    const bytes = () => new Uint8Array(memory.buffer);
    const fillEntropy = globalThis.crypto?.getRandomValues
        ? (target) => globalThis.crypto.getRandomValues(target)
        : fallbackEntropy(entropySeed);

    const imports = {
        wasi_snapshot_preview1: {
            proc_exit: (code) => { throw new Error(`crumbotron.wasm exited with ${code}`); },
            clock_time_get: (id, precision, result) => {
                new DataView(memory.buffer).setBigUint64(result, BigInt(Date.now()) * 1000000n, true);
                return 0;
            },
            // No environment, no files: what the C++ library reads at start-up is empty.
            environ_sizes_get: (count, size) => {
                new DataView(memory.buffer).setUint32(count, 0, true);
                new DataView(memory.buffer).setUint32(size, 0, true);
                return 0;
            },
            environ_get: () => 0,
            fd_close: () => 8,
            fd_seek: () => 8,
            fd_read: () => 8,
        },
        env: {
            emscripten_notify_memory_growth: () => {},
            __syscall_getcwd: (buffer, size) => {
                const text = utf8Encode(cwd);
                if (size < text.length + 1) return -68;
                bytes().set(text, buffer);
                bytes()[buffer + text.length] = 0;
                return buffer;
            },
            __syscall_stat64: () => -44,
            getentropy: (buffer, length) => {
                const target = new Uint8Array(length);
                fillEntropy(target);
                bytes().set(target, buffer);
                return 0;
            },
        },
    };

    return { imports, useMemory: (exported) => { memory = exported; } };
}

// The module's functions with JavaScript's strings and arrays.
class CrumbotronModule {
    constructor(exports) {
        this.exports = exports;
    }

    text(pointer) {
        const all = new Uint8Array(this.exports.memory.buffer);
        let end = pointer;
        while (all[end] !== 0) ++end;
        return utf8Decode(all.subarray(pointer, end));
    }

    // Calls fn with the texts as zero-terminated UTF-8 in the module's memory.
    withTexts(texts, fn) {
        const encoded = texts.map(utf8Encode);
        const size = encoded.reduce((sum, bytes) => sum + bytes.length + 1, 0);
        const pointer = this.exports.crumbotron_alloc(Math.max(1, size));
        const all = new Uint8Array(this.exports.memory.buffer);
        let at = pointer;
        for (const bytes of encoded) {
            all.set(bytes, at);
            all[at + bytes.length] = 0;
            at += bytes.length + 1;
        }
        try {
            return fn(pointer);
        } finally {
            this.exports.crumbotron_free(pointer);
        }
    }

    parameters() {
        const e = this.exports;
        return Array.from({ length: e.crumbotron_parameter_count() }, (_, index) => ({
            index,
            id: this.text(e.crumbotron_parameter_id(index)),
            name: this.text(e.crumbotron_parameter_name(index)),
            minimum: e.crumbotron_parameter_minimum(index),
            maximum: e.crumbotron_parameter_maximum(index),
            defaultValue: e.crumbotron_parameter_default(index),
            isSwitch: e.crumbotron_parameter_is_switch(index) === 1,
            steps: e.crumbotron_parameter_steps(index),
        })).map((p) => ({ ...p, choices: this.stepTexts(p) }));
    }

    // A stepped parameter's text at each of its whole values ("Off", "Last"...); none for a continuous one.
    stepTexts(p) {
        return Array.from({ length: p.steps }, (_, step) => this.parameterText(p.index, p.minimum + step));
    }

    parameterText(index, value) {
        return this.text(this.exports.crumbotron_parameter_text(index, value));
    }

    factoryPresets() {
        const e = this.exports;
        return Array.from({ length: e.crumbotron_factory_preset_count() }, (_, index) => ({
            name: this.text(e.crumbotron_factory_preset_name(index)),
            text: this.text(e.crumbotron_factory_preset_text(index)),
            category: this.text(e.crumbotron_factory_preset_category(index)),
        }));
    }

    // A plain value as the plug-in's parameter takes it, or NaN for a NaN.
    legalValue(index, value) { return this.exports.crumbotron_legal_value(index, value); }

    // The values a preset text gives over the current ones, or null when it is no preset.
    readPreset(text, values) {
        return this.withValues(values, (valuesAt, readBack) =>
            (this.withTexts([text], (textAt) => this.exports.crumbotron_read_preset(textAt, valuesAt)) === 1 ? readBack() : null));
    }

    presetText(values) {
        return this.withValues(values, (valuesAt) => this.text(this.exports.crumbotron_preset_text(valuesAt)));
    }

    // The values crumbled as the plug-ins' editors crumble them: nudged, or with big a new sound.
    crumbled(values, big, seed) {
        return this.withValues(values, (valuesAt, readBack) => {
            this.exports.crumbotron_crumble(valuesAt, big ? 1 : 0, seed >>> 0);
            return readBack();
        });
    }

    // The map of MIDI controllers as its text ("74:filterCutoff ..."), read and changed as the plug-ins do.
    defaultControllerMap() { return this.text(this.exports.crumbotron_controller_map_defaults()); }
    readControllerMap(text) { return this.withTexts([text], (at) => this.text(this.exports.crumbotron_controller_map_read(at))); }
    controllerNumbersOf(text) {
        return this.withTexts([text], (at) => Array.from({ length: this.exports.crumbotron_parameter_count() },
            (_, index) => this.exports.crumbotron_controller_map_controller_of(at, index)));
    }
    controllerMapWithout(text, index) { return this.controllerMapChanged(text, index, 0); }
    controllerMapWithDefault(text, index) { return this.controllerMapChanged(text, index, 1); }
    controllerMapChanged(text, index, change) {
        return this.withTexts([text], (at) => this.text(this.exports.crumbotron_controller_map_changed(at, index, change)));
    }

    // Calls fn with the values as floats in the module's memory, and a reader of them as fn left them.
    withValues(values, fn) {
        const pointer = this.exports.crumbotron_alloc(values.length * 4);
        const floats = () => new Float32Array(this.exports.memory.buffer, pointer, values.length);
        try {
            floats().set(values);
            return fn(pointer, () => Array.from(floats()));
        } finally {
            this.exports.crumbotron_free(pointer);
        }
    }

    createPlayer(seed) {
        return new Player(this, this.exports.crumbotron_create(seed >>> 0));
    }
}

// What the worklet renders: the instrument core, a block at a time, each
// event at its frame within the block.
export class Player {
    constructor(crumbotron, handle) {
        this.crumbotron = crumbotron;
        this.exports = crumbotron.exports;
        this.handle = handle;
    }

    prepare(sampleRate, maxBlockSize, channels) {
        this.exports.crumbotron_prepare(this.handle, sampleRate, maxBlockSize, channels);
    }

    // A block: begun, its events in time order, ended; then its channels and
    // the parameters its controllers moved can be read.
    beginBlock(frames) { this.exports.crumbotron_begin_block(this.handle, frames); }
    midi(bytes, frame) { this.exports.crumbotron_midi(this.handle, bytes[0], bytes[1] ?? 0, bytes[2] ?? 0, frame); }
    parameter(index, value, frame) { this.exports.crumbotron_parameter(this.handle, index, value, frame); }
    song({ beatsPerMinute, quarters, barStartQuarters, playing }, frame) {
        this.exports.crumbotron_song(this.handle, beatsPerMinute, quarters, barStartQuarters, playing ? 1 : 0, frame);
    }
    endBlock() { this.exports.crumbotron_end_block(this.handle); }
    channel(index, frames) {
        return new Float32Array(this.exports.memory.buffer, this.exports.crumbotron_channel(this.handle, index), frames);
    }
    // The parameters the last block's controllers moved, each once, at the value the block left it.
    movesCount() { return this.exports.crumbotron_moves_count(this.handle); }
    moveParameter(move) { return this.exports.crumbotron_move_parameter(this.handle, move); }
    moveValue(move) { return this.exports.crumbotron_move_value(this.handle, move); }
    learntController() { return this.exports.crumbotron_controllers_learnt(this.handle) === 1; }

    // The pictured keys and pads, and the slider's touch: taken at the start of the next block.
    postMidi(status, data1, data2) { this.exports.crumbotron_post_midi(this.handle, status, data1, data2); }
    postPad(pad) { this.exports.crumbotron_post_pad(this.handle, pad); }
    touchReleaseSlider() { this.exports.crumbotron_touch_release_slider(this.handle); }
    currentNote() { return this.exports.crumbotron_current_note(this.handle); }
    voiceActive() { return this.exports.crumbotron_voice_active(this.handle) === 1; }
    noteSounding() { return this.exports.crumbotron_note_sounding(this.handle) === 1; }

    // The MIDI controllers, answered inside the block as the plug-ins answer them.
    learnController(index) { this.exports.crumbotron_learn_controller(this.handle, index); }
    controllerNumbers() {
        return Array.from({ length: this.exports.crumbotron_parameter_count() },
            (_, index) => this.exports.crumbotron_controller_of(this.handle, index));
    }
    forgetController(index) { this.exports.crumbotron_change_controller(this.handle, index, 0); }
    restoreDefaultController(index) { this.exports.crumbotron_change_controller(this.handle, index, 1); }
    useControllerMap(text) { this.crumbotron.withTexts([text], (pointer) => this.exports.crumbotron_use_controller_map(this.handle, pointer)); }
}
