// What the page holds of the sound while the worklet plays it: the
// values as the plug-in's parameters hold them and the map of MIDI
// controllers. Plain values; the module's free functions keep each one legal
// and read and write presets and maps as the plug-ins do. The worklet's copy
// follows them through messages.

export class SoundValues {
    constructor(crumbotron, parameters) {
        this.crumbotron = crumbotron;
        this.values = parameters.map((p) => p.defaultValue);
        this.useControllerMap(crumbotron.defaultControllerMap());
    }

    parameter(index) { return this.values[index]; }
    all() { return [...this.values]; }

    // Kept in range and snapped to the parameter's step; a NaN changes nothing.
    setParameter(index, value) {
        const legal = this.crumbotron.legalValue(index, value);
        if (!Number.isNaN(legal)) this.values[index] = legal;
    }

    // Whether the text was a preset; it leaves the values as they were if not.
    loadPreset(text) {
        const read = this.crumbotron.readPreset(text, this.values);
        if (read) this.values = read;
        return read !== null;
    }

    readsAsPreset(text) { return this.crumbotron.readPreset(text, this.values) !== null; }

    presetText() { return this.crumbotron.presetText(this.values); }

    controllerOf(index) { return this.controllers[index]; }
    controllerMapText() { return this.controllerMap; }
    useControllerMap(text) { this.keepMap(this.crumbotron.readControllerMap(text)); }
    forgetController(index) { this.keepMap(this.crumbotron.controllerMapWithout(this.controllerMap, index)); }
    restoreDefaultController(index) { this.keepMap(this.crumbotron.controllerMapWithDefault(this.controllerMap, index)); }

    keepMap(text) {
        this.controllerMap = text;
        this.controllers = this.crumbotron.controllerNumbersOf(text);
    }
}
