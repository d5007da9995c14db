// The page: the editor's picture on a canvas, laid out from the plug-in's own
// layout table, its controls, the preset bar, and the instrument playing in
// an audio worklet once the first click allows sound.

import { loadCrumbotron } from "./crumbotron-wasm.mjs";
import { PresetStore, largestPresetBytes } from "./crumbotron-presets.mjs";
import { Picture } from "./crumbotron-picture.mjs";
import { Sound } from "./crumbotron-sound.mjs";
import { playComputerKeyboard, playMidiInputs } from "./crumbotron-inputs.mjs";

const knobDragPixels = 250;          // a knob's full range, as JUCE's sliders drag
const keyVelocity = 102;             // the pictured keys' velocity

const wasm = await (await fetch("crumbotron.wasm")).arrayBuffer();
const crumbotron = await loadCrumbotron(wasm.slice(0));
const layout = JSON.parse(crumbotron.text(crumbotron.exports.crumbotron_layout()));
const parameters = crumbotron.parameters();
// The values as the plug-in's parameters hold them; presets are read and written through it.
const values = crumbotron.createInstrument(1);
const sound = new Sound(wasm);
const picture = await Picture.load(document.getElementById("picture"), layout, window.devicePixelRatio);
const presets = new PresetStore(crumbotron, values, window.localStorage);

const parameter = (id) => parameters.find((p) => p.id === id);
const view = { pressedKey: -1, playingKey: -1, voiceActive: false, hoveredSwitch: null };
const controlElements = new Map();

function redraw() {
    picture.draw({
        values: parameters.map((p) => values.parameter(p.index)),
        parameters, ...view,
    });
}

function setValue(index, plainValue) {
    values.setParameter(index, plainValue);
    const value = values.parameter(index);
    sound.send({ type: "parameter", index, value });
    describe(index);
    redraw();
}

function describe(index) {
    const element = controlElements.get(index);
    if (!element) return;
    const p = parameters[index];
    const value = values.parameter(index);
    const text = crumbotron.parameterText(index, value);
    if (p.isSwitch) {
        element.setAttribute("aria-checked", value > 0.5 ? "true" : "false");
    } else {
        element.setAttribute("aria-valuenow", String(value));
        element.setAttribute("aria-valuetext", text);
    }
    element.title = `${p.name}: ${text}`;
}

function describeAll() {
    parameters.forEach((p) => describe(p.index));
}

// ---- controls over the picture ---------------------------------------------

function placeControl(area, index, role) {
    const p = parameters[index];
    const element = document.createElement("div");
    element.className = "control";
    element.dataset.parameter = p.id;
    element.setAttribute("role", role);
    element.setAttribute("tabindex", "0");
    element.setAttribute("aria-label", p.name);
    if (role === "slider") {
        element.setAttribute("aria-valuemin", String(p.minimum));
        element.setAttribute("aria-valuemax", String(p.maximum));
        element.setAttribute("aria-orientation", index === parameter("release").index ? "horizontal" : "vertical");
    }
    Object.assign(element.style, { left: `${area.x}px`, top: `${area.y}px`, width: `${area.width}px`, height: `${area.height}px` });
    document.getElementById("controls").append(element);
    controlElements.set(index, element);
    return element;
}

// Arrow keys step a hundredth of the range, page keys a tenth, as a slider does for a screen reader.
function stepWithKeys(element, index) {
    element.addEventListener("keydown", (event) => {
        const p = parameters[index];
        const span = p.maximum - p.minimum;
        const steps = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01, PageUp: 0.1, PageDown: -0.1 };
        let next = null;
        if (event.key in steps) next = values.parameter(index) + steps[event.key] * span;
        else if (event.key === "Home") next = p.minimum;
        else if (event.key === "End") next = p.maximum;
        if (next === null) return;
        event.preventDefault();
        event.stopPropagation();
        setValue(index, next);
    });
}

// Hands each move of the pointer pressed on the element to `move`, until it is let go.
function followDrag(element, press, move) {
    element.setPointerCapture(press.pointerId);
    const end = () => {
        element.removeEventListener("pointermove", move);
        element.removeEventListener("pointerup", end);
        element.removeEventListener("pointercancel", end);
    };
    element.addEventListener("pointermove", move);
    element.addEventListener("pointerup", end);
    element.addEventListener("pointercancel", end);
    press.preventDefault();
}

function makeKnob(area, id) {
    const index = parameter(id).index;
    const element = placeControl(area, index, "slider");
    stepWithKeys(element, index);
    element.addEventListener("pointerdown", (event) => {
        const p = parameters[index];
        const span = p.maximum - p.minimum;
        const startY = event.clientY;
        const startProportion = (values.parameter(index) - p.minimum) / span;
        followDrag(element, event, (drag) => {
            const proportion = Math.min(1, Math.max(0, startProportion + (startY - drag.clientY) / knobDragPixels));
            setValue(index, p.minimum + proportion * span);
        });
    });
}

// Each drag event adds a step measured from the press point, so the value runs
// faster the farther the pointer strays; every touch may set off a crackle.
function makeReleaseSlider(area) {
    const index = parameter("release").index;
    const element = placeControl(area, index, "slider");
    stepWithKeys(element, index);
    const crackle = () => sound.send({ type: "crackle" });
    element.addEventListener("pointerdown", (event) => {
        const p = parameters[index];
        const downX = event.clientX;
        crackle();
        followDrag(element, event, (drag) => {
            const offset = Math.round(drag.clientX - downX);
            const step = Math.fround(offset / area.width) * (p.maximum - p.minimum);
            setValue(index, values.parameter(index) + step);
            if (Math.random() < 0.5) crackle();
        });
    });
}

function makeSwitch(area, id) {
    const index = parameter(id).index;
    const element = placeControl(area, index, "switch");
    const toggle = () => setValue(index, values.parameter(index) > 0.5 ? 0 : 1);
    element.addEventListener("click", toggle);
    element.addEventListener("keydown", (event) => {
        if (event.key !== " " && event.key !== "Enter") return;
        event.preventDefault();
        event.stopPropagation();
        toggle();
    });
    element.addEventListener("pointerenter", () => { view.hoveredSwitch = id; redraw(); });
    element.addEventListener("pointerleave", () => { view.hoveredSwitch = null; redraw(); });
}

layout.knobs.forEach((knob) => makeKnob(knob, knob.parameter));
makeReleaseSlider(layout.releaseSlider);
makeSwitch(layout.waveSwitch, "waveSelect");
makeSwitch(layout.chaosSwitch, "chaosMode");

// ---- the pictured keys and pads --------------------------------------------

const isPad = (code) => code <= -2 && code >= -5;
const padSlot = (code) => -2 - code;

// Black keys and pads lie on top of the white keys; left edges belong to a region, right edges do not.
function keyAt(x, y) {
    const inside = ({ bounds: b }) => b.x <= x && x < b.x + b.width && b.y <= y && y < b.y + b.height;
    const black = [...layout.keyRegions].reverse().find((r) => r.isBlack && inside(r));
    const white = layout.keyRegions.find((r) => !r.isBlack && inside(r));
    return (black ?? white)?.code ?? -1;
}

function pressKey(code) {
    if (code === view.pressedKey) return;
    if (view.pressedKey >= 0) sound.send({ type: "key", bytes: [0x80, view.pressedKey, 0] });
    if (code >= 0) sound.send({ type: "key", bytes: [0x90, code, keyVelocity] });
    else if (isPad(code)) sound.send({ type: "pad", slot: padSlot(code) });
    view.pressedKey = code;
    redraw();
}

function releaseKey() {
    if (view.pressedKey >= 0) sound.send({ type: "key", bytes: [0x80, view.pressedKey, 0] });
    view.pressedKey = -1;
    redraw();
}

const panel = document.getElementById("panel");
const canvas = document.getElementById("picture");
const panelPoint = (event) => {
    const box = canvas.getBoundingClientRect();
    return [Math.round(event.clientX - box.left), Math.round(event.clientY - box.top)];
};
canvas.addEventListener("pointerdown", (event) => {
    canvas.setPointerCapture(event.pointerId);
    startSound();
    pressKey(keyAt(...panelPoint(event)));
});
canvas.addEventListener("pointermove", (event) => {
    if (canvas.hasPointerCapture(event.pointerId)) pressKey(keyAt(...panelPoint(event)));
});
canvas.addEventListener("pointerup", releaseKey);
canvas.addEventListener("pointercancel", releaseKey);

// ---- sound ------------------------------------------------------------------

const startButton = document.getElementById("start");
// What is played while the sound starts waits for it, in order.
async function startSound() {
    if (sound.starting) return;
    await sound.start(parameters.map((p) => values.parameter(p.index)), (report) => {
        view.voiceActive = report.active;
        view.playingKey = report.active && layout.keyRegions.some((r) => r.code === report.note) ? report.note : -1;
        redraw();
    });
    startButton.hidden = true;
    playMidiInputs(sound);
}
startButton.addEventListener("click", startSound);
panel.addEventListener("pointerdown", startSound);
playComputerKeyboard(sound, startSound);

// ---- presets ----------------------------------------------------------------

const nameBox = document.getElementById("preset-name");
const nameList = document.getElementById("preset-names");
const status = document.getElementById("status");
const presetBar = document.getElementById("preset-bar");

function placePresetBar() {
    const place = (element, area) => Object.assign(element.style, {
        left: `${area.x}px`, top: `${area.y}px`, width: `${area.width}px`, height: `${area.height}px` });
    place(nameBox, layout.presetBox);
    place(document.getElementById("preset-save"), layout.saveButton);
    place(document.getElementById("preset-delete"), layout.deleteButton);
    presetBar.style.left = presetBar.style.top = "0px";
}

function listPresets() {
    nameList.replaceChildren(...presets.names().map((name) => Object.assign(document.createElement("option"), { value: name })));
}

function applyLoadedValues() {
    parameters.forEach((p) => sound.send({ type: "parameter", index: p.index, value: values.parameter(p.index) }));
    describeAll();
    redraw();
}

nameBox.addEventListener("input", () => {
    if (presets.names().includes(nameBox.value) && presets.load(nameBox.value)) applyLoadedValues();
});
nameBox.addEventListener("keydown", (event) => event.stopPropagation());
document.getElementById("preset-save").addEventListener("click", () => {
    const name = presets.save(nameBox.value);
    nameBox.value = name;
    listPresets();
    status.textContent = `Saved "${name}"`;
});
document.getElementById("preset-delete").addEventListener("click", () => {
    const name = nameBox.value;
    if (!name) return;
    status.textContent = presets.remove(name) ? `Deleted "${name}"` : `"${name}" is a factory preset and stays`;
    listPresets();
    nameBox.value = "";
});
document.getElementById("preset-export").addEventListener("click", () => {
    const name = nameBox.value || "Crumbotron preset";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([values.presetText()], { type: "text/xml" }));
    link.download = `${name}.xml`;
    link.click();
    URL.revokeObjectURL(link.href);
});
document.getElementById("preset-import").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    const name = file.name.replace(/\.xml$/i, "");
    // Read no further than a preset can reach: a larger file is not one.
    const head = file.slice(0, largestPresetBytes + 1);
    if (head.size <= largestPresetBytes && presets.import(name, await head.text())) {
        applyLoadedValues();
        listPresets();
        nameBox.value = name;
        status.textContent = `Imported "${name}"`;
    } else {
        status.textContent = `${file.name} is not a Crumbotron preset`;
    }
    event.target.value = "";
});

placePresetBar();
listPresets();
describeAll();
redraw();
// For the browser tests and the curious: the sound, what the picture shows, the values.
window.crumbotron = { sound, view, values, parameters, layout };
document.documentElement.dataset.ready = "true";
