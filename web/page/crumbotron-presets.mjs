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

// A preset's name as the plug-ins' preset folder takes it, so that an
// exported file keeps its name there: no control character and neither path
// separator, and short enough that "NAME.xml" is a file name anywhere (255
// bytes of UTF-8).
export const longestNameBytes = 255 - ".xml".length;
const utf8Bytes = (text) => new TextEncoder().encode(text).length;
export const isUsableName = (name) => typeof name === "string" && name !== "" && utf8Bytes(name) <= longestNameBytes
    && ![...name].some((c) => c < " " || (c >= "\x7f" && c < "\xa0") || c === "/" || c === "\\");

// The longest start of a name that is short enough, cut between characters.
function shortened(name) {
    let kept = "", bytes = 0;
    for (const character of name) {
        bytes += utf8Bytes(character);
        if (bytes > longestNameBytes) break;
        kept += character;
    }
    return kept;
}

export class PresetStore {
    constructor(crumbotron, values, storage) {
        this.values = values;
        this.storage = storage;
        this.factory = new Map(crumbotron.factoryPresets().map(({ name, text }) => [name, text]));
        this.read = { text: undefined, presets: new Map(), unreadable: 0 };
    }

    canKeep() {
        return this.storage !== null;
    }

    // The player's presets as the browser keeps them, read again only when
    // another page has changed them. An entry that is not a preset (a damaged
    // or hand-made list) is left out and counted.
    readOwn() {
        let text = null;
        try {
            text = this.storage?.getItem(storageKey) ?? null;
        } catch {
            text = null;
        }
        if (text === this.read.text) return this.read;
        let stored;
        try {
            stored = JSON.parse(text ?? "{}");
        } catch {
            stored = null;
        }
        const entries = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? Object.entries(stored) : [];
        const presets = new Map(entries.filter(([name, preset]) => this.isPreset(name, preset)));
        const unreadable = stored === null || typeof stored !== "object" || Array.isArray(stored) ? 1 : entries.length - presets.size;
        this.read = { text, presets, unreadable };
        return this.read;
    }

    // A name kept before names were held to the rule still plays; the address leaves it out.
    isPreset(name, text) {
        return name !== "" && typeof text === "string" && text.length <= largestPresetBytes && this.values.readsAsPreset(text);
    }

    own() {
        return this.readOwn().presets;
    }

    // How many stored entries could not be read as presets.
    unreadable() {
        return this.readOwn().unreadable;
    }

    // Throws when the browser keeps nothing or has no room left.
    keep(presets) {
        if (!this.storage) throw new Error("this browser keeps no site data for the page");
        this.storage.setItem(storageKey, JSON.stringify(Object.fromEntries(presets)));
    }

    names() {
        return [...new Set([...this.factory.keys(), ...this.own().keys()])].sort((a, b) => a.localeCompare(b));
    }

    // The name as it is kept, found whatever the case it is typed in (the name itself first).
    find(name) {
        const names = this.names();
        if (names.includes(name)) return name;
        const folded = name.toLocaleLowerCase();
        return names.find((known) => known.toLocaleLowerCase() === folded);
    }

    has(name) {
        return this.find(name) !== undefined;
    }

    isOwn(name) {
        return this.own().has(this.find(name));
    }

    text(name) {
        const known = this.find(name);
        return this.own().get(known) ?? this.factory.get(known);
    }

    load(name) {
        const text = this.text(name);
        return text !== undefined && this.values.loadPreset(text);
    }

    // The name for a save: the one given, cut to the longest a name may be
    // and as it is kept if it is, or a date-stamped one; null when it holds
    // what a file name cannot.
    nameFor(typed) {
        const name = shortened(typed.trim());
        if (!name) return `User Preset ${dateStamp(new Date())}`;
        return isUsableName(name) ? this.find(name) ?? name : null;
    }

    // Keeps the sound as it is under the name; throws, keeping nothing, when the browser will not.
    save(name) {
        this.keepText(name, this.values.presetText());
    }

    keepText(name, text) {
        const presets = new Map(this.own());
        presets.set(this.find(name) ?? name, text);
        this.keep(presets);
    }

    // The player's own presets go; the factory ones come back as they were.
    remove(name) {
        const presets = new Map(this.own());
        if (!presets.delete(this.find(name))) return false;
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
