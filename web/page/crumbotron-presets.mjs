// The preset store of the page: the factory presets compiled into the
// instrument and the player's own, kept in the browser as the same XML
// documents the preset files hold.

const storageKey = "crumbotron.presets";

// As for preset files on disk: a state document is a few hundred bytes.
export const largestPresetBytes = 1 << 20;

export class PresetStore {
    constructor(crumbotron, values, storage) {
        this.values = values;
        this.storage = storage;
        this.factory = new Map(crumbotron.factoryPresets().map(({ name, text }) => [name, text]));
    }

    own() {
        try {
            return JSON.parse(this.storage.getItem(storageKey) ?? "{}");
        } catch {
            return {};
        }
    }

    keep(presets) {
        this.storage.setItem(storageKey, JSON.stringify(presets));
    }

    names() {
        return [...new Set([...this.factory.keys(), ...Object.keys(this.own())])].sort((a, b) => a.localeCompare(b));
    }

    text(name) {
        return this.own()[name] ?? this.factory.get(name);
    }

    load(name) {
        const text = this.text(name);
        return text !== undefined && this.values.loadPreset(text);
    }

    // Under the name given, or a date-stamped one; returns the name used.
    save(name) {
        const chosen = name.trim() || `User Preset ${dateStamp(new Date())}`;
        const presets = this.own();
        presets[chosen] = this.values.presetText();
        this.keep(presets);
        return chosen;
    }

    // The player's own presets go; the factory ones come back as they were.
    remove(name) {
        const presets = this.own();
        if (!(name in presets)) return false;
        delete presets[name];
        this.keep(presets);
        return true;
    }

    import(name, text) {
        if (!this.values.loadPreset(text)) return false;
        const presets = this.own();
        presets[name] = text;
        this.keep(presets);
        return true;
    }
}

function dateStamp(when) {
    const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
    const two = (n) => String(n).padStart(2, "0");
    return `${when.getDate()} ${months[when.getMonth()]} ${when.getFullYear()} `
         + `${two(when.getHours())}:${two(when.getMinutes())}:${two(when.getSeconds())}`;
}
