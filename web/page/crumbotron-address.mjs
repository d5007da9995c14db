// The sound in the page's address, so a link shares it and a reload keeps
// it: the values by parameter id, and the preset's name where it is
// one a preset may have, so the address stays short whatever was kept.
//   ...?masterTune=0&pulseWidth=0.5&...&preset=Killer%20lead

import { isUsableName } from "./crumbotron-presets.mjs";

export function soundFromAddress(parameters) {
    const query = new URLSearchParams(window.location.search);
    const values = parameters.map((p) => {
        const text = query.get(p.id);
        const value = text === null || text.trim() === "" ? NaN : Number(text);
        return Number.isFinite(value) ? value : null;
    });
    if (values.every((value) => value === null)) return null;
    const name = query.get("preset");
    return { values, name: isUsableName(name) ? name : "" };
}

export function writeSoundToAddress(parameters, values, name) {
    const query = new URLSearchParams();
    parameters.forEach((p, index) => query.set(p.id, String(Math.round(values[index] * 1e6) / 1e6)));
    if (isUsableName(name)) query.set("preset", name);
    history.replaceState(null, "", `${window.location.pathname}?${query}`);
}
