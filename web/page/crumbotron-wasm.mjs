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
        }));
    }

    parameterText(index, value) {
        return this.text(this.exports.crumbotron_parameter_text(index, value));
    }

    factoryPresets() {
        const e = this.exports;
        return Array.from({ length: e.crumbotron_factory_preset_count() }, (_, index) => ({
            name: this.text(e.crumbotron_factory_preset_name(index)),
            text: this.text(e.crumbotron_factory_preset_text(index)),
        }));
    }

    createInstrument(seed) {
        return new Instrument(this, this.exports.crumbotron_create(seed >>> 0));
    }
}

// One instrument: what the worklet renders and the main thread asks about presets.
export class Instrument {
    constructor(crumbotron, handle) {
        this.crumbotron = crumbotron;
        this.exports = crumbotron.exports;
        this.handle = handle;
    }

    prepare(sampleRate, maxBlockSize, channels) {
        this.exports.crumbotron_prepare(this.handle, sampleRate, maxBlockSize, channels);
    }

    setParameter(index, value) { this.exports.crumbotron_set_parameter(this.handle, index, value); }
    parameter(index) { return this.exports.crumbotron_get_parameter(this.handle, index); }
    midi(status, data1, data2, samplePosition) { this.exports.crumbotron_midi(this.handle, status, data1, data2, samplePosition); }
    postMidi(status, data1, data2) { this.exports.crumbotron_post_midi(this.handle, status, data1, data2); }
    postPad(slot) { this.exports.crumbotron_post_pad(this.handle, slot); }
    touchReleaseSlider() { this.exports.crumbotron_touch_release_slider(this.handle); }
    currentNote() { return this.exports.crumbotron_current_note(this.handle); }
    voiceActive() { return this.exports.crumbotron_voice_active(this.handle) === 1; }
    noteSounding() { return this.exports.crumbotron_note_sounding(this.handle) === 1; }

    // The MIDI controllers, answered as the plug-ins answer them: the
    // parameter a controller moved, or -1.
    respondToController(controller, value) { return this.exports.crumbotron_respond_to_controller(this.handle, controller, value); }
    learnController(index) { this.exports.crumbotron_learn_controller(this.handle, index); }
    controllerMapChanges() { return this.exports.crumbotron_controller_map_changes(this.handle); }
    controllerOf(index) { return this.exports.crumbotron_controller_of(this.handle, index); }
    controllerNumbers() {
        return Array.from({ length: this.exports.crumbotron_parameter_count() }, (_, index) => this.controllerOf(index));
    }
    forgetController(index) { this.exports.crumbotron_change_controller(this.handle, index, 0); }
    restoreDefaultController(index) { this.exports.crumbotron_change_controller(this.handle, index, 1); }
    useControllerMap(text) { this.crumbotron.withTexts([text], (pointer) => this.exports.crumbotron_use_controller_map(this.handle, pointer)); }
    controllerMapText() { return this.crumbotron.text(this.exports.crumbotron_controller_map_text(this.handle)); }

    // Renders numSamples into the module's memory and returns the channel's samples there.
    render(numSamples) { this.exports.crumbotron_render(this.handle, numSamples); }
    channel(index, numSamples) {
        return new Float32Array(this.exports.memory.buffer, this.exports.crumbotron_channel(this.handle, index), numSamples);
    }

    loadPreset(text) {
        return this.crumbotron.withTexts([text], (pointer) => this.exports.crumbotron_load_preset(this.handle, pointer)) === 1;
    }

    presetText() { return this.crumbotron.text(this.exports.crumbotron_preset_text(this.handle)); }
}
