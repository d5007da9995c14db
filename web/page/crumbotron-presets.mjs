// The preset store of the page: the factory presets compiled into the
// instrument and the player's own, kept in the browser as the same XML
// documents the preset files hold. The browser may keep nothing (site data
// blocked) or refuse more (storage full): then saving fails and says so.

const storageKey = "crumbotron.presets";

// As for preset files on disk: a state document is a few hundred bytes.
export const largestPresetBytes = 1 << 20;

// The browser's storage, or null where reading it is refused.
export function siteStorage() {
    try {
        const storage = window.localStorage;
        storage.getItem(storageKey);
        return storage;
    } catch {
        return null;
    }
}

export class PresetStore {
    constructor(crumbotron, values, storage) {
        this.values = values;
        this.storage = storage;
        this.factory = new Map(crumbotron.factoryPresets().map(({ name, text }) => [name, text]));
    }

    canKeep() {
        return this.storage !== null;
    }

    own() {
        try {
            return JSON.parse(this.storage?.getItem(storageKey) ?? "{}");
        } catch {
            return {};
        }
    }

    // Throws when the browser keeps nothing or has no room left.
    keep(presets) {
        if (!this.storage) throw new Error("this browser keeps no site data for the page");
        this.storage.setItem(storageKey, JSON.stringify(presets));
    }

    names() {
        return [...new Set([...this.factory.keys(), ...Object.keys(this.own())])].sort((a, b) => a.localeCompare(b));
    }

    has(name) {
        return this.text(name) !== undefined;
    }

    isOwn(name) {
        return name in this.own();
    }

    text(name) {
        return this.own()[name] ?? this.factory.get(name);
    }

    load(name) {
        const text = this.text(name);
        return text !== undefined && this.values.loadPreset(text);
    }

    // The name for a save: the one given, or a date-stamped one.
    static nameFor(name) {
        return name.trim() || `User Preset ${dateStamp(new Date())}`;
    }

    // Keeps the sound as it is under the name; throws, keeping nothing, when the browser will not.
    save(name) {
        this.keepText(name, this.values.presetText());
    }

    keepText(name, text) {
        const presets = this.own();
        presets[name] = text;
        this.keep(presets);
    }

    // The player's own presets go; the factory ones come back as they were.
    remove(name) {
        const presets = this.own();
        if (!(name in presets)) return false;
        delete presets[name];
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
