// The preset store of the page: the factory presets compiled into the
// instrument and the player's own, kept in the browser as the same XML
// documents the preset files hold. The browser may keep nothing (site data
// blocked) or refuse more (storage full): then saving fails and says so.

const storageKey = "crumbotron.presets";
const favouritesKey = "crumbotron.favourites";

// What kind of sound a preset is, as the plug-ins keep it in the preset's
// file: an element of its own, which a reader of the values passes over.
export const categories = ["bass", "lead", "noise", "drone", "percussive", "voice", "pad", "fx"];
const categoryElement = /<PresetCategory\b[^>]*>(\s*<\/PresetCategory>)?\s*/gi;

export function categoryIn(text) {
    const document = new DOMParser().parseFromString(text ?? "", "text/xml");
    const elements = document.getElementsByTagName("PresetCategory");
    return elements.length ? (elements[elements.length - 1].getAttribute("name") ?? "").trim() : "";
}

// The text naming the category in place of any it named; none takes it away.
export function withCategory(text, category) {
    const without = text.replace(categoryElement, "");
    if (!categories.includes(category)) return without;
    return without.replace(/<\/GrittleState>\s*$/i, (end) => `  <PresetCategory name="${category}"/>\r\n${end}`);
}

// Which presets a search finds: the typed text in the name or category in
// any case, of the category chosen ("" for all), the favourites only if
// asked, and the favourites first, each part in name order.
export function findPresets(entries, { text = "", category = "", favouritesOnly = false }) {
    const typed = text.trim().toLocaleLowerCase();
    return entries
        .filter((e) => (!category || e.category === category) && (!favouritesOnly || e.favourite)
                       && (!typed || e.name.toLocaleLowerCase().includes(typed) || e.category.toLocaleLowerCase().includes(typed)))
        .sort((a, b) => (a.favourite === b.favourite ? a.name.localeCompare(b.name) : a.favourite ? -1 : 1));
}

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
        const factory = crumbotron.factoryPresets();
        this.factory = new Map(factory.map(({ name, text }) => [name, text]));
        this.factoryCategories = new Map(factory.map(({ name, category }) => [name, category]));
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

    // A text naming no category keeps the one of the preset it replaces.
    keepText(name, text) {
        const presets = new Map(this.own());
        const kept = this.category(name);
        presets.set(this.find(name) ?? name, categoryIn(text) || !kept ? text : withCategory(text, kept));
        this.keep(presets);
    }

    // The preset's category: its text's, or the one a factory preset ships with.
    category(name) {
        const known = this.find(name);
        if (known === undefined) return "";
        return categoryIn(this.own().get(known)) || (this.factoryCategories.get(known) ?? "");
    }

    // A factory preset given a category becomes the player's own, as saving over it would.
    setCategory(name, category) {
        const text = this.text(name);
        if (text === undefined) return false;
        const presets = new Map(this.own());
        presets.set(this.find(name), withCategory(text, category));
        this.keep(presets);
        return true;
    }

    // The starred names, in the browser's own storage beside the presets.
    favourites() {
        try {
            const stored = JSON.parse(this.storage?.getItem(favouritesKey) ?? "[]");
            return new Set(Array.isArray(stored) ? stored.filter((name) => typeof name === "string") : []);
        } catch {
            return new Set();
        }
    }

    // Throws when the browser keeps nothing or has no room left.
    setFavourite(name, favourite) {
        if (!this.storage) throw new Error("this browser keeps no site data for the page");
        const names = this.favourites();
        if (favourite) names.add(name);
        else names.delete(name);
        this.storage.setItem(favouritesKey, JSON.stringify([...names]));
    }

    entries() {
        const stars = this.favourites();
        return this.names().map((name) => ({ name, category: this.category(name), favourite: stars.has(name) }));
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
