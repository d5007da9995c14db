// The page's map of MIDI controllers, kept in the browser as the plug-ins
// keep it in the player's settings file ("74:filterCutoff 71:resonance ..."),
// so every new page starts from the last map taught. Where the browser keeps
// nothing, the map lasts as long as the page.

const storageKey = "crumbotron.midiControllers";

// The kept map's text, or null when none was kept (the default table then).
export function keptControllerMap(storage) {
    try {
        return storage?.getItem(storageKey) ?? null;
    } catch {
        return null;
    }
}

// Whether the browser took it.
export function keepControllerMap(storage, text) {
    try {
        storage?.setItem(storageKey, text);
        return storage !== null;
    } catch {
        return false;
    }
}

// The map's text from each parameter's controller number (-1 for none).
export const controllerMapText = (parameters, numbers) => numbers
    .map((number, index) => (number >= 0 ? `${number}:${parameters[index].id}` : null))
    .filter((pair) => pair !== null)
    .join(" ");

export const controllerName = (number) => (number >= 0 ? `Controller ${number}` : "No MIDI controller");
