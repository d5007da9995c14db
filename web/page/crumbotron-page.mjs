// The page: the editor's picture on a canvas, laid out from the plug-in's own
// layout table, its controls, the preset bar, and the instrument playing in
// an audio worklet once the first click allows sound.

import { loadCrumbotron } from "./crumbotron-wasm.mjs";
import { SoundComparison, SoundHistory, presetBeside } from "./crumbotron-hunting.mjs";
import { PresetStore, categories, findPresets, largestPresetBytes, siteStorage, withCategory } from "./crumbotron-presets.mjs";
import { Picture, pictureSetFor, shownOnKnob } from "./crumbotron-picture.mjs";
import { Sound } from "./crumbotron-sound.mjs";
import { keyLabel, playComputerKeyboard, playMidiInputs } from "./crumbotron-inputs.mjs";
import { Recorder, forgetKeptTake, keepTake, keptTake } from "./crumbotron-recorder.mjs";
import { soundFromAddress, writeSoundToAddress } from "./crumbotron-address.mjs";
import { controllerMapText, controllerName, keepControllerMap, keptControllerMap } from "./crumbotron-controllers.mjs";
import { SoundValues } from "./crumbotron-values.mjs";
import { fingerPixels, touchAreas, touchFit } from "./crumbotron-touch.mjs";
import { SongControls } from "./crumbotron-song.mjs";

const knobDragPixels = 250;          // a knob's full range, as JUCE's sliders drag
const fineDragFactor = 0.1;          // with Shift held, as JUCE's velocity-free fine mode
const wheelStep = 0.01;              // a wheel notch, a hundredth of the range like an arrow key
const keyVelocity = 102;             // the pictured keys' velocity
const zoomSteps = [0.75, 1, 1.25, 1.5, 2];
const longPressMilliseconds = 600;   // a finger held still this long opens a control's menu, as a right-click does
const longPressSlack = 10;           // pixels a held finger may wander

// A click on the start sign while the instrument still loads is kept, and
// honoured as soon as it can be.
const startButton = document.getElementById("start");
let startWanted = false;
const wantStart = () => { startWanted = true; };
startButton.addEventListener("click", wantStart);

// The pictures start loading as soon as the layout is in, alongside the WebAssembly.
const wasmBytes = fetch("crumbotron.wasm").then((response) => response.arrayBuffer());
const layout = await (await fetch("layout.json")).json();
const picture = new Picture(document.getElementById("picture"), layout);
const firstPictures = picture.loadSet(pictureSetFor(window.devicePixelRatio));
const wasm = await wasmBytes;
const crumbotron = await loadCrumbotron(wasm.slice(0));
const parameters = crumbotron.parameters();
// The values as the plug-in's parameters hold them, and the MIDI controllers' map.
const values = new SoundValues(crumbotron, parameters);
const sound = new Sound(wasm);
const storage = siteStorage();
const presets = new PresetStore(crumbotron, values, storage);
const keptMap = keptControllerMap(storage);
const soundHistory = new SoundHistory();
const comparison = new SoundComparison();
if (keptMap !== null) values.useControllerMap(keptMap);
await firstPictures;

const parameter = (id) => parameters.find((p) => p.id === id);
const wholePicture = { x: 0, y: 0, width: layout.width, height: layout.height };
// What the picture shows (the part of it, at what zoom, turned a quarter or not) and what plays.
const view = { pressedKey: -1, playingKey: -1, voiceActive: false, hoveredSwitch: null, zoom: 1, source: wholePicture, turned: false };
const touchScreen = matchMedia("(pointer: coarse)");
const controlElements = new Map();
const status = document.getElementById("status");
const say = (text) => { status.textContent = text; };

function redraw() {
    if (!picture.g) return;
    picture.draw({
        values: values.all(),
        parameters, ...view,
    });
}

function setValue(index, plainValue) {
    asOneChange(() => {
        values.setParameter(index, plainValue);
        const value = values.parameter(index);
        sound.send({ type: "parameter", index, value });
        describe(index);
        redraw();
        keepSoundInAddress();
    });
}

// Whatever the player changes in `change` is one step to undo.
function asOneChange(change) {
    soundHistory.begin(values.all());
    try {
        change();
    } finally {
        soundHistory.end(values.all());
        showHuntState();
    }
}

// The parameter a control shows, by their indices.
const shownBy = (control) => parameter(shownOnKnob(layout, (id) => values.parameter(parameter(id).index), parameters[control].id)).index;
// The shared knob a change of its switch or of its other parameter shows on.
const sharedKnobsShowing = (index) => layout.sharedKnobs.filter((shared) => [shared.whileOn, shared.moves].includes(parameters[index].id))
    .map((shared) => parameter(shared.knob).index);

function describe(index) {
    showSetting(index);
    describeControl(index);
    sharedKnobsShowing(index).forEach(describeControl);
}

function describeControl(control) {
    const element = controlElements.get(control);
    if (!element) return;
    const index = shownBy(control);
    const p = parameters[index];
    const value = values.parameter(index);
    const text = crumbotron.parameterText(index, value);
    if (p.isSwitch) {
        element.setAttribute("aria-checked", value > 0.5 ? "true" : "false");
    } else {
        element.setAttribute("aria-label", p.name);
        element.setAttribute("aria-valuemin", String(p.minimum));
        element.setAttribute("aria-valuemax", String(p.maximum));
        element.setAttribute("aria-valuenow", String(value));
        element.setAttribute("aria-valuetext", text);
    }
    element.title = `${p.name}: ${text}`;
}

function describeAll() {
    parameters.forEach((p) => describe(p.index));
}

// Browsers refuse to change the address more than a few times a second, so
// a drag's values are written at most every 150 ms, the last one always.
let addressTimer = 0;
let addressWritten = 0;
let presetName = "";
function keepSoundInAddress() {
    clearTimeout(addressTimer);
    const write = () => {
        addressWritten = performance.now();
        writeSoundToAddress(parameters, values.all(), presetName);
    };
    const wait = addressWritten + 150 - performance.now();
    if (wait <= 0) write();
    else addressTimer = setTimeout(write, wait);
}

const panelFrame = document.getElementById("panel-frame");
const panel = document.getElementById("panel");
const stage = document.getElementById("stage");
const canvas = document.getElementById("picture");

// A point of the pointer on the picture, in the editor's own pixels whatever
// the zoom; turned a quarter clockwise, the picture's top lies on the right.
function pictureAt(event) {
    const box = canvas.getBoundingClientRect();
    const [across, down] = view.turned ? [event.clientY - box.top, box.right - event.clientX]
                                       : [event.clientX - box.left, event.clientY - box.top];
    return [view.source.x + across / view.zoom, view.source.y + down / view.zoom];
}

// ---- controls over the picture ---------------------------------------------

// Where each control's picture lies; on a touch screen its element reaches further (see placeControls).
const controlAreas = new Map();
const placeAt = (element, area) => Object.assign(element.style, {
    left: `${area.x}px`, top: `${area.y}px`, width: `${area.width}px`, height: `${area.height}px` });

function placeControls() {
    const indices = [...controlAreas.keys()];
    const areas = indices.map((index) => controlAreas.get(index));
    const keysTop = Math.min(...layout.keyRegions.map((r) => r.bounds.y));
    const placed = touchScreen.matches ? touchAreas(areas, Math.ceil(fingerPixels / view.zoom), keysTop) : areas;
    indices.forEach((index, i) => placeAt(controlElements.get(index), placed[i]));
}

function placeControl(area, index, role, shown = () => index) {
    const p = parameters[index];
    const element = document.createElement("div");
    element.className = "control";
    element.dataset.parameter = p.id;
    element.setAttribute("role", role);
    element.setAttribute("tabindex", "0");
    element.setAttribute("aria-label", p.name);
    if (role === "slider") {
        element.setAttribute("aria-orientation", index === parameter("release").index ? "horizontal" : "vertical");
    }
    document.getElementById("controls").append(element);
    controlElements.set(index, element);
    controlAreas.set(index, area);
    offerControllerMenu(element, shown);
    return element;
}

// Arrow keys step a hundredth of the range (with Shift a thousandth, as a
// drag with Shift is finer), page keys a tenth, as a slider does for a screen
// reader; a stepped parameter moves at least one step. Home and End go to the
// ends, Delete or Backspace to the default. Ctrl, Alt and Meta with a key are
// the browser's.
const stepOf = (p, share) => Math.sign(share) * Math.max(Math.abs(share) * (p.maximum - p.minimum), p.steps > 0 ? 1 : 0);
const arrowSteps = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01 };
const pageSteps = { PageUp: 0.1, PageDown: -0.1 };
const isDefaultKey = (event) => event.key === "Delete" || event.key === "Backspace";
const isShortcut = (event) => event.ctrlKey || event.altKey || event.metaKey;

function stepWithKeys(element, indexOf) {
    element.addEventListener("keydown", (event) => {
        if (isShortcut(event)) return;
        const index = indexOf();
        const p = parameters[index];
        let next = null;
        if (event.key in arrowSteps) next = values.parameter(index) + stepOf(p, arrowSteps[event.key] * (event.shiftKey ? fineDragFactor : 1));
        else if (event.key in pageSteps) next = values.parameter(index) + stepOf(p, pageSteps[event.key]);
        else if (event.key === "Home") next = p.minimum;
        else if (event.key === "End") next = p.maximum;
        else if (isDefaultKey(event)) next = p.defaultValue;
        if (next === null) return;
        event.preventDefault();
        event.stopPropagation();
        setValue(index, next);
    });
}

// The mouse wheel a hundredth of the range a notch (a tenth of that with
// Shift), and a double click back to the default.
function turnWithWheelAndDoubleClick(element, indexOf) {
    element.addEventListener("wheel", (event) => {
        event.preventDefault();
        const index = indexOf();
        const notches = -Math.sign(event.deltaY || event.deltaX);
        const step = stepOf(parameters[index], wheelStep * (event.shiftKey ? fineDragFactor : 1));
        setValue(index, values.parameter(index) + notches * step);
        showValue(element, index);
        hideValueSoon();
    }, { passive: false });
    element.addEventListener("dblclick", () => setValue(indexOf(), parameters[indexOf()].defaultValue));
}

// The value beside the control while it is dragged or turned.
const valueTip = document.getElementById("knob-value");
let valueTipTimer = 0;
function showValue(element, index) {
    clearTimeout(valueTipTimer);
    valueTip.textContent = crumbotron.parameterText(index, values.parameter(index));
    valueTip.style.left = element.style.left;
    valueTip.style.top = `${parseFloat(element.style.top) + parseFloat(element.style.height) + 2}px`;
    valueTip.hidden = false;
}
function hideValueSoon() {
    clearTimeout(valueTipTimer);
    valueTipTimer = setTimeout(() => { valueTip.hidden = true; }, 600);
}

// Every drag the page follows, so losing the window's focus can end them all.
const drags = new Set();

// Hands each move of the pointer pressed on the element to `move`, until it is let go.
function followDrag(element, press, move) {
    element.setPointerCapture(press.pointerId);
    soundHistory.begin(values.all());
    const end = () => {
        soundHistory.end(values.all());
        showHuntState();
        element.removeEventListener("pointermove", move);
        element.removeEventListener("pointerup", end);
        element.removeEventListener("pointercancel", end);
        if (element.hasPointerCapture(press.pointerId)) element.releasePointerCapture(press.pointerId);
        drags.delete(end);
        hideValueSoon();
    };
    element.addEventListener("pointermove", move);
    element.addEventListener("pointerup", end);
    element.addEventListener("pointercancel", end);
    drags.add(end);
    press.preventDefault();
}

// A shared knob moves the parameter it shows when pressed, for the whole drag.
function makeKnob(area, id) {
    const own = parameter(id).index;
    const shown = () => shownBy(own);
    const element = placeControl(area, own, "slider", shown);
    stepWithKeys(element, shown);
    turnWithWheelAndDoubleClick(element, shown);
    element.addEventListener("pointerdown", (event) => {
        if (event.button !== 0) return;   // the others open the controller menu
        const index = shown();
        const p = parameters[index];
        const span = p.maximum - p.minimum;
        // Each move adds its own distance, finer with Shift, in the picture's pixels whatever the zoom.
        let [, lastY] = pictureAt(event);
        let proportion = (values.parameter(index) - p.minimum) / span;
        showValue(element, index);
        followDrag(element, event, (drag) => {
            const [, y] = pictureAt(drag);
            const pixels = (lastY - y) * (drag.shiftKey ? fineDragFactor : 1);
            lastY = y;
            proportion = Math.min(1, Math.max(0, proportion + pixels / knobDragPixels));
            setValue(index, p.minimum + proportion * span);
            showValue(element, index);
        });
    });
}

// Each drag event adds a step measured from the press point, so the value runs
// faster the farther the pointer strays; every touch may set off a crackle.
function makeReleaseSlider(area, id) {
    const index = parameter(id).index;
    const element = placeControl(area, index, "slider");
    stepWithKeys(element, () => index);
    turnWithWheelAndDoubleClick(element, () => index);
    const crackle = () => sound.send({ type: "crackle" });
    element.addEventListener("pointerdown", (event) => {
        if (event.button !== 0) return;
        const p = parameters[index];
        const [downX] = pictureAt(event);
        crackle();
        showValue(element, index);
        followDrag(element, event, (drag) => {
            const offset = Math.round(pictureAt(drag)[0] - downX);
            const step = Math.fround(offset / area.width) * (p.maximum - p.minimum) * (drag.shiftKey ? fineDragFactor : 1);
            setValue(index, values.parameter(index) + step);
            showValue(element, index);
            if (Math.random() < 0.5) crackle();
        });
    });
}

function makeSwitch(area, id) {
    const index = parameter(id).index;
    const element = placeControl(area, index, "switch");
    const toggle = () => setValue(index, values.parameter(index) > 0.5 ? 0 : 1);
    element.addEventListener("click", () => {
        if (!controllerMenu.openedByPress) toggle();
        controllerMenu.openedByPress = false;
    });
    // Up, Right and End turn it on, Down, Left and Home off, Delete to the default.
    const switchKeys = { ArrowUp: 1, ArrowRight: 1, End: 1, ArrowDown: 0, ArrowLeft: 0, Home: 0 };
    element.addEventListener("keydown", (event) => {
        if (isShortcut(event)) return;
        if (event.key === " " || event.key === "Enter") toggle();
        else if (event.key in switchKeys) setValue(index, switchKeys[event.key]);
        else if (isDefaultKey(event)) setValue(index, parameters[index].defaultValue);
        else return;
        event.preventDefault();
        event.stopPropagation();
    });
    element.addEventListener("pointerenter", () => { view.hoveredSwitch = id; redraw(); });
    element.addEventListener("pointerleave", () => { view.hoveredSwitch = null; redraw(); });
}

// ---- MIDI controllers --------------------------------------------------------

// A control's menu: which controller moves it, and learning, forgetting or
// restoring it. The page's map changes at once; the worklet's follows.
const controllerMenu = {
    element: document.getElementById("controller-menu"),
    now: document.getElementById("controller-now"),
    index: -1,
    learning: -1,
    openedByPress: false,
};

// The menu opens below the control's area on the picture.
function openControllerMenu(area, index) {
    const menu = controllerMenu;
    menu.index = index;
    menu.now.textContent = controllerName(values.controllerOf(index));
    menu.element.setAttribute("aria-label", `MIDI controller of ${parameters[index].name}`);
    Object.assign(menu.element.style, { left: `${area.x}px`, top: `${area.y + area.height + 2}px` });
    menu.element.hidden = false;
    document.getElementById("controller-learn").focus();
}

function closeControllerMenu() {
    if (controllerMenu.element.hidden) return;
    controllerMenu.element.hidden = true;
    const index = controllerMenu.index;
    (settingElements.get(index) ?? controlElements.get(index) ?? controlElements.get(sharedKnobsShowing(index)[0]))?.focus();
}

// A panel control's menu opens below where its element lies, a setting's below its row.
const elementArea = (element) => {
    const { left, top, height } = element.style;
    return { x: parseFloat(left), y: parseFloat(top), height: parseFloat(height) };
};

// The menu is of the parameter the control shows when it opens.
function offerControllerMenu(element, indexOf, areaOf = () => elementArea(element)) {
    element.addEventListener("contextmenu", (event) => {
        event.preventDefault();
        openControllerMenu(areaOf(), indexOf());
    });
    element.addEventListener("pointerdown", (press) => {
        controllerMenu.openedByPress = false;
        if (press.pointerType !== "touch") return;
        const stop = () => {
            clearTimeout(timer);
            element.removeEventListener("pointermove", wander);
            element.removeEventListener("pointerup", stop);
            element.removeEventListener("pointercancel", stop);
        };
        const wander = (move) => {
            if (Math.hypot(move.clientX - press.clientX, move.clientY - press.clientY) > longPressSlack) stop();
        };
        const timer = setTimeout(() => {
            stop();
            for (const end of [...drags]) end();
            controllerMenu.openedByPress = true;
            openControllerMenu(areaOf(), indexOf());
        }, longPressMilliseconds);
        element.addEventListener("pointermove", wander);
        element.addEventListener("pointerup", stop);
        element.addEventListener("pointercancel", stop);
    });
}

const controllerSentence = (index) => {
    const number = values.controllerOf(index);
    return `${parameters[index].name} answers to ${number >= 0 ? `MIDI controller ${number}` : "no MIDI controller"}`;
};

// Says what the parameter now answers to, and, for as long as the line
// stands, that the map could not be kept.
function keepControllers(index) {
    const failed = !keepControllerMap(storage, values.controllerMapText()) && storage;
    const lost = "the browser has no room left to keep the MIDI controllers: they last until the page is closed";
    if (index >= 0) say(failed ? `${controllerSentence(index)}, but ${lost}` : controllerSentence(index));
    else if (failed) say(`The MIDI controllers changed, but ${lost}`);
}

document.getElementById("controller-learn").addEventListener("click", () => {
    const index = controllerMenu.index;
    controllerMenu.learning = index;
    closeControllerMenu();
    startSound();
    sound.send({ type: "learn-controller", index });
    say(`Move a MIDI controller to give it to ${parameters[index].name}`);
});
document.getElementById("controller-forget").addEventListener("click", () => {
    const index = controllerMenu.index;
    controllerMenu.learning = -1;
    values.forgetController(index);
    sound.send({ type: "forget-controller", index });
    closeControllerMenu();
    keepControllers(index);
});
document.getElementById("controller-default").addEventListener("click", () => {
    const index = controllerMenu.index;
    controllerMenu.learning = -1;
    values.restoreDefaultController(index);
    sound.send({ type: "default-controller", index });
    closeControllerMenu();
    keepControllers(index);
});
controllerMenu.element.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Escape") closeControllerMenu();
});
window.addEventListener("pointerdown", (event) => {
    if (!controllerMenu.element.contains(event.target)) closeControllerMenu();
}, true);

// A controller's move, already playing in the worklet, shown and kept in the address.
sound.onControllerMove = ({ index, value }) => {
    values.setParameter(index, value);
    describe(index);
    redraw();
    keepSoundInAddress();
};
sound.onControllerLearnt = ({ controllers }) => {
    values.useControllerMap(controllerMapText(parameters, controllers));
    const index = controllerMenu.learning;
    controllerMenu.learning = -1;
    keepControllers(index);
};

layout.knobs.forEach((knob) => makeKnob(knob, knob.parameter));
layout.sliders.forEach((slider) => makeReleaseSlider(slider, slider.parameter));
layout.switches.forEach((lever) => makeSwitch(lever, lever.parameter));

// ---- the settings panel -------------------------------------------------------

// The less used settings, in a box over the picture that its "SET" button
// opens, each row where the layout puts it: a choice (or any whole-numbered
// setting) as a list, a switch as a tick box, a number as a slider with its
// text. Escape, a click outside the box or the button again close it.
const settingsOpener = document.getElementById("settings-open");
const settingsBox = document.getElementById("settings");
const settingElements = new Map();   // a parameter's index -> its input
const settingTexts = new Map();      // a number's index -> the text beside its slider
const settingPlaces = [];            // each name and row with its place in the box; under fingers they flow
// Whole-numbered settings are picked from a list of their texts.
const isPickedFromAList = (p) => p.steps > 0 && !p.isSwitch;

function settingInput(p) {
    if (isPickedFromAList(p)) {
        const list = document.createElement("select");
        list.append(...p.choices.map((text, step) => Object.assign(document.createElement("option"),
                                                                   { value: String(p.minimum + step), textContent: text })));
        list.addEventListener("change", () => setValue(p.index, Number(list.value)));
        return list;
    }
    const input = document.createElement("input");
    if (p.isSwitch) {
        input.type = "checkbox";
        input.addEventListener("change", () => setValue(p.index, input.checked ? 1 : 0));
    } else {
        Object.assign(input, { type: "range", min: String(p.minimum), max: String(p.maximum), step: "any" });
        input.addEventListener("input", () => setValue(p.index, Number(input.value)));
    }
    return input;
}

function makeSetting(place) {
    const p = parameter(place.parameter);
    const box = layout.settingsPanel;
    const inBox = (area) => ({ x: area.x - box.x, y: area.y - box.y, width: area.width, height: area.height });
    const input = settingInput(p);
    input.id = `setting-${p.id}`;
    input.dataset.parameter = p.id;
    const name = Object.assign(document.createElement("label"), { className: "setting-name", htmlFor: input.id, textContent: p.name });
    const row = Object.assign(document.createElement("div"), { className: "setting" });
    row.append(input);
    if (p.steps === 0) {
        const text = document.createElement("output");
        row.append(text);
        settingTexts.set(p.index, text);
    }
    const nameLeft = 12;
    settingPlaces.push([name, inBox({ x: box.x + nameLeft, y: place.y, width: place.x - 6 - box.x - nameLeft, height: place.height })],
                       [row, inBox(place)]);
    settingsBox.append(name, row);
    settingElements.set(p.index, input);
    offerControllerMenu(input, () => p.index, () => place);
    showSetting(p.index);
}

function showSetting(index) {
    const input = settingElements.get(index);
    if (!input) return;
    const value = values.parameter(index);
    if (input.type === "checkbox") input.checked = value > 0.5;
    else input.value = String(value);
    const text = settingTexts.get(index);
    if (text) text.textContent = crumbotron.parameterText(index, value);
}

function openSettings() {
    settingsBox.hidden = false;
    settingsOpener.setAttribute("aria-expanded", "true");
    settingsBox.querySelector("select, input")?.focus();
}

function closeSettings() {
    if (settingsBox.hidden) return;
    settingsBox.hidden = true;
    settingsOpener.setAttribute("aria-expanded", "false");
    settingsOpener.focus();
}

settingsOpener.addEventListener("click", () => (settingsBox.hidden ? openSettings() : closeSettings()));
settingsBox.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Escape") closeSettings();
});
// A press outside the box only closes it, as the editor's does.
window.addEventListener("pointerdown", (event) => {
    const keepsItOpen = [settingsBox, settingsOpener, controllerMenu.element].some((element) => element.contains(event.target));
    if (settingsBox.hidden || keepsItOpen) return;
    closeSettings();
    event.stopPropagation();
    event.preventDefault();
}, true);
layout.settings.forEach(makeSetting);
controlElements.set("settings", settingsOpener);
controlAreas.set("settings", layout.settingsButton);

// ---- the pictured keys and pads --------------------------------------------

const isPad = (code) => code <= -2 && code >= -5;
const padNumber = (code) => -2 - code;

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
    else if (isPad(code)) sound.send({ type: "pad", pad: padNumber(code) });
    view.pressedKey = code;
    redraw();
}

function releaseKey() {
    if (view.pressedKey >= 0) sound.send({ type: "key", bytes: [0x80, view.pressedKey, 0] });
    view.pressedKey = -1;
    redraw();
}

// A button over each pictured pad for the keyboard and screen readers
// (Space or Enter fires it); the pointer passes through to the picture.
function makePadButtons() {
    layout.keyRegions.filter((region) => isPad(region.code)).forEach((region) => {
        const pad = padNumber(region.code);
        const element = Object.assign(document.createElement("button"), { type: "button", className: "pad" });
        element.setAttribute("aria-label", `Voice pad ${pad + 1}`);
        placeAt(element, region.bounds);
        element.addEventListener("click", () => {
            startSound();
            sound.send({ type: "pad", pad });
        });
        document.getElementById("controls").append(element);
    });
}
makePadButtons();

const panelPoint = (event) => pictureAt(event).map(Math.round);
const keyPointers = new Set();
canvas.addEventListener("pointerdown", (event) => {
    canvas.setPointerCapture(event.pointerId);
    keyPointers.add(event.pointerId);
    startSound();
    pressKey(keyAt(...panelPoint(event)));
});
canvas.addEventListener("pointermove", (event) => {
    if (canvas.hasPointerCapture(event.pointerId)) pressKey(keyAt(...panelPoint(event)));
});
const letGoOfKey = (event) => {
    keyPointers.delete(event.pointerId);
    releaseKey();
};
canvas.addEventListener("pointerup", letGoOfKey);
canvas.addEventListener("pointercancel", letGoOfKey);

// ---- sound ------------------------------------------------------------------

// On the whole picture, on the wood below the keys; on a part of it, over its middle.
function placeStartSign() {
    const [width, height] = [250, 40];
    const { x, y, width: shownWidth, height: shownHeight } = view.source;
    const top = view.source === wholePicture ? 420 : y + (shownHeight - height) / 2;
    Object.assign(startButton.style, { left: `${x + (shownWidth - width) / 2}px`, top: `${top}px` });
}

const showStartSign = (text) => {
    startButton.classList.remove("loading");
    startButton.textContent = text;
    startButton.hidden = false;
};

// What is played while the sound starts waits for it, in order.
async function startSound() {
    sound.resume();
    if (sound.starting) return sound.starting;
    sound.onRunning = (running) => {
        if (running) startButton.hidden = true;
        else showStartSign("Click to resume the sound");
    };
    sound.onRecorded = (batch) => recorder.take(batch);
    sound.onSongStarted = ({ frame }) => { song.startedAtFrame = frame; };
    const started = sound.start(values.all(), values.controllerMapText(), (report) => {
        view.voiceActive = report.active;
        view.playingKey = report.sounding && layout.keyRegions.some((r) => r.code === report.note) ? report.note : -1;
        redraw();
    });
    song.tell();
    await started;
    playMidiInputs(sound, showMidiStatus);
}
// The page's own song: the tempo and the play/stop, which starts the sound too.
const song = new SongControls({ tempoField: document.getElementById("tempo"), playButton: document.getElementById("song-play"),
                                storage, send: (message) => sound.send(message) });
document.getElementById("song-play").addEventListener("click", startSound);

startButton.removeEventListener("click", wantStart);
startButton.addEventListener("click", startSound);
panel.addEventListener("pointerdown", startSound);
window.addEventListener("keydown", () => sound.resume(), true);

const keyboard = playComputerKeyboard(sound, startSound, layout.computerKeys, () => showComputerKeys());

// A key let go where the page cannot see it (another tab, another window)
// would sound on: when the page loses the keyboard or is hidden, it lets go
// of everything it holds.
function releaseEverything() {
    keyboard.releaseAll();
    for (const pointer of keyPointers)
        if (canvas.hasPointerCapture(pointer)) canvas.releasePointerCapture(pointer);
    keyPointers.clear();
    releaseKey();
    [...drags].forEach((end) => end());
}
window.addEventListener("blur", releaseEverything);
document.addEventListener("visibilitychange", () => document.visibilityState === "hidden" && releaseEverything());

// ---- volume, panic, recording -----------------------------------------------

const volume = document.getElementById("volume");
volume.addEventListener("input", () => sound.setVolume(Number(volume.value)));
document.getElementById("panic").addEventListener("click", () => {
    releaseEverything();
    sound.panic();
});

const recordButton = document.getElementById("record");
const recordTime = document.getElementById("record-time");
const recorder = new Recorder((seconds) => {
    recordTime.textContent = `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, "0")}`;
});
recordButton.addEventListener("click", async () => {
    if (!recorder.recording) {
        await startSound();
        recorder.begin(sound.context.sampleRate);
        sound.record(true);
        recordButton.setAttribute("aria-pressed", "true");
        recordButton.textContent = "Stop and save";
        return;
    }
    sound.record(false);
    recordButton.setAttribute("aria-pressed", "false");
    recordButton.textContent = "Record";
    download(new Blob([await recorder.finish()], { type: "audio/wav" }), `Crumbotron ${dateForFile(new Date())}.wav`);
    forgetKeptTake();
});

const dateForFile = (when) => when.toISOString().slice(0, 19).replace("T", " ");
function download(blob, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// Leaving asks first while a take is being recorded; a hidden page keeps the
// take so far, which the next page offers back if this one never returns.
window.addEventListener("beforeunload", (event) => {
    if (!recorder.recording) return;
    event.preventDefault();
    event.returnValue = "";
});
document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && recorder.recording) recorder.kept = keepTake(recorder.soFar());
});

const keptTakeButton = document.getElementById("kept-take");
async function offerKeptTake() {
    const take = await keptTake();
    if (!take) return;
    keptTakeButton.hidden = false;
    keptTakeButton.onclick = () => {
        download(take, `Crumbotron, kept ${dateForFile(new Date())}.wav`);
        forgetKeptTake();
        keptTakeButton.hidden = true;
    };
}

// ---- how to play: computer keys, octave, MIDI ---------------------------------

const showKeys = document.getElementById("show-keys");
const keyLetters = document.getElementById("key-letters");
const octave = document.getElementById("octave");
const noteNames = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const noteName = (note) => `${noteNames[note % 12]}${Math.floor(note / 12) - 1}`;

// The letters whose notes lie past the pictured keys play all the same, and are named so.
function showComputerKeys() {
    const lowest = keyboard.lowestNote;
    const pictured = (note) => layout.keyRegions.some((r) => r.code === note);
    const { notes: letterKeys, pads: padKeys } = layout.computerKeys;
    const beyond = letterKeys.filter((code, step) => !pictured(lowest + step)).map(keyLabel);
    octave.textContent = `Computer keys: ${noteName(lowest)} to ${noteName(lowest + letterKeys.length - 1)} (Z, X)`
        + (beyond.length ? `; ${beyond.join(" ")} play notes past the pictured keys` : "");
    keyLetters.hidden = !showKeys.checked;
    if (keyLetters.hidden) return;
    const labels = [...letterKeys.map((code, step) => [lowest + step, code]), ...padKeys.map((code, pad) => [-2 - pad, code])];
    keyLetters.replaceChildren(...labels.flatMap(([note, code]) => {
        const region = layout.keyRegions.find((r) => r.code === note);
        if (!region) return [];
        const b = region.bounds;
        const label = document.createElement("span");
        label.textContent = keyLabel(code);
        label.dataset.code = code;
        Object.assign(label.style, { left: `${b.x}px`, width: `${b.width}px`, top: `${b.y + b.height - 16}px` });
        return [label];
    }));
}
showKeys.addEventListener("change", showComputerKeys);

const midiStatus = document.getElementById("midi-status");
function showMidiStatus({ state, inputs = [] }) {
    midiStatus.textContent = {
        unsupported: "MIDI: this browser has none",
        refused: "MIDI: permission refused",
        waiting: "MIDI: connects when the sound starts",
        granted: inputs.length ? `MIDI: ${inputs.join(", ")}` : "MIDI: no device connected",
    }[state];
}

// ---- zoom ---------------------------------------------------------------------

const zoomChoice = document.getElementById("zoom");

// "fit": with a mouse, as wide as the window allows, never beyond the
// editor's own size; under fingers, the part that plays as large as the
// screen allows (up to the largest step), turned where that makes it larger.
function fitting() {
    const largest = Math.max(...[...zoomChoice.options].map((option) => Number(option.value)).filter(Number.isFinite));
    const { clientWidth } = document.documentElement;
    if (touchScreen.matches) return touchFit(clientWidth - 12, window.innerHeight - 12, largest);
    return { zoom: Math.min(1, (clientWidth - 16) / layout.width), source: wholePicture, turned: false };
}

async function applyZoom() {
    const shown = zoomChoice.value === "fit" ? fitting() : { zoom: Number(zoomChoice.value), source: wholePicture, turned: false };
    const { zoom, source, turned } = shown;
    const scale = zoom * window.devicePixelRatio;
    if (zoom === view.zoom && scale === picture.scale && source === view.source && turned === view.turned) return;
    await picture.setScale(scale, source);
    Object.assign(view, shown);
    const [width, height] = [source.width * zoom, source.height * zoom];
    Object.assign(panel.style, { width: `${width}px`, height: `${height}px`, transform: turned ? `translateX(${height}px) rotate(90deg)` : "" });
    Object.assign(panelFrame.style, turned ? { width: `${height}px`, height: `${width}px` } : { width: `${width}px`, height: `${height}px` });
    Object.assign(canvas.style, { width: `${width}px`, height: `${height}px` });
    stage.style.transform = `translate(${-source.x * zoom}px, ${-source.y * zoom}px) scale(${zoom})`;
    // A finger's size in the picture's pixels, for what is drawn over the picture.
    stage.style.setProperty("--finger", `${Math.ceil(fingerPixels / zoom)}px`);
    placeControls();
    placeStartSign();
    alignToDevicePixels();
    redraw();
}

// A canvas placed between device pixels is resampled and blurs: the panel
// is nudged onto whole device pixels (whole points too where a point is a
// whole number of pixels), wherever centring put it.
function alignToDevicePixels() {
    panelFrame.style.left = panelFrame.style.top = "0px";
    const box = panelFrame.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const grid = Number.isInteger(ratio) ? 1 : 1 / ratio;
    const nudge = (edge) => Math.ceil(edge / grid - 1e-6) * grid - edge;
    panelFrame.style.left = `${nudge(box.left + window.scrollX)}px`;
    panelFrame.style.top = `${nudge(box.top + window.scrollY)}px`;
}
zoomChoice.addEventListener("change", applyZoom);
window.addEventListener("resize", applyZoom);
touchScreen.addEventListener("change", () => {
    layOutForHands();
    applyZoom();
});
// Whatever moves the panel (a scroll bar coming, the text above it wrapping) may put it between pixels again.
new ResizeObserver(alignToDevicePixels).observe(document.body);
// A browser zoom or another screen changes the device pixel ratio, which a
// media query of the present one notices.
function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
        applyZoom();
        watchPixelRatio();
    }, { once: true });
}
watchPixelRatio();

// ---- presets ----------------------------------------------------------------

const nameBox = document.getElementById("preset-name");
const nameList = document.getElementById("preset-names");
const presetBar = document.getElementById("preset-bar");

// On the picture where the editor has it; under fingers, in the toolbar
// with the page's other controls, where it can be as large as a finger.
function layOutForHands() {
    const touch = touchScreen.matches;
    document.body.classList.toggle("touch", touch);
    const parts = [[nameBox, layout.presetBox], [document.getElementById("preset-save"), layout.saveButton],
                   [document.getElementById("preset-delete"), layout.deleteButton]];
    if (touch) {
        document.querySelector(".toolbar").append(presetBar);
        [presetBar, ...parts.map(([element]) => element)].forEach((element) => element.removeAttribute("style"));
        document.querySelector("main").append(settingsBox);
        [settingsBox, ...settingPlaces.map(([element]) => element)].forEach((element) => element.removeAttribute("style"));
    } else {
        stage.insertBefore(presetBar, startButton);
        parts.forEach(([element, area]) => placeAt(element, area));
        presetBar.style.left = presetBar.style.top = "0px";
        stage.insertBefore(settingsBox, presetBar);
        placeAt(settingsBox, layout.settingsPanel);
        settingPlaces.forEach(([element, area]) => placeAt(element, area));
    }
}

function listPresets() {
    nameList.replaceChildren(...presets.names().map((name) => Object.assign(document.createElement("option"), { value: name })));
    listFound();
}

// ---- finding presets: search, category, favourites ---------------------------

const searchBox = document.getElementById("preset-search");
const categoryFilter = document.getElementById("preset-category-filter");
const favouritesOnly = document.getElementById("preset-favourites-only");
const categoryChoice = document.getElementById("preset-category");
const foundList = document.getElementById("preset-found");
const categoryOption = (category) => Object.assign(document.createElement("option"), { value: category, textContent: category });
categoryFilter.append(...categories.map(categoryOption));
categoryChoice.append(...categories.map(categoryOption));

function foundRow({ name, category, favourite }) {
    const star = Object.assign(document.createElement("button"), { type: "button", className: "star", textContent: "\u2605" });
    star.setAttribute("aria-label", `Favourite: ${name}`);
    star.setAttribute("aria-pressed", String(favourite));
    star.addEventListener("click", () => {
        try {
            presets.setFavourite(name, !favourite);
        } catch (error) {
            say(`The star was not kept: ${presets.canKeep() ? error.message : cannotKeep}`);
        }
        listFound();
        foundList.querySelector(`[aria-label="${CSS.escape(`Favourite: ${name}`)}"]`)?.focus();
    });
    const choose = Object.assign(document.createElement("button"), { type: "button", className: "choose", textContent: name });
    choose.addEventListener("click", () => loadNamedPreset(name));
    const shown = Object.assign(document.createElement("span"), { className: "category", textContent: category });
    const row = document.createElement("li");
    row.append(star, choose, shown);
    return row;
}

function listFound() {
    const query = { text: searchBox.value, category: categoryFilter.value, favouritesOnly: favouritesOnly.checked };
    foundList.replaceChildren(...findPresets(presets.entries(), query).map(foundRow));
    showCategoryOf(nameBox.value.trim());
}

function showCategoryOf(name) {
    const known = presets.has(name);
    categoryChoice.disabled = !known;
    categoryChoice.value = known ? presets.category(name) : "";
}

searchBox.addEventListener("input", listFound);
categoryFilter.addEventListener("change", listFound);
favouritesOnly.addEventListener("change", listFound);
categoryChoice.addEventListener("change", () => {
    const name = presets.find(nameBox.value.trim());
    if (name === undefined) return;
    try {
        presets.setCategory(name, categoryChoice.value);
        say(categoryChoice.value ? `"${name}" is ${categoryChoice.value}` : `"${name}" has no category`);
    } catch (error) {
        say(failedKeeping(name, error));
    }
    listPresets();
});
nameBox.addEventListener("input", () => showCategoryOf(nameBox.value.trim()));

function applyLoadedValues(name) {
    presetName = name;
    parameters.forEach((p) => sound.send({ type: "parameter", index: p.index, value: values.parameter(p.index) }));
    describeAll();
    redraw();
    keepSoundInAddress();
}

function loadNamedPreset(typed) {
    const name = presets.find(typed);
    soundHistory.begin(values.all());
    const loaded = name !== undefined && presets.load(name);
    soundHistory.end(values.all());
    showHuntState();
    if (loaded) {
        nameBox.value = name;
        applyLoadedValues(name);
        showCategoryOf(name);
        say(`Loaded "${name}"`);
    } else {
        say(`There is no preset named "${typed}"`);
    }
}

// Typing a name changes nothing; picking one from the list, or Enter, loads it.
nameBox.addEventListener("input", (event) => {
    if (event.inputType === "insertReplacementText" && presets.has(nameBox.value)) loadNamedPreset(nameBox.value);
});
nameBox.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Enter" && nameBox.value.trim()) loadNamedPreset(nameBox.value.trim());
});

const cannotKeep = "This browser keeps no data for this page, so presets cannot be kept here: export them to a file";
const failedKeeping = (name, error) => (presets.canKeep()
    ? `"${name}" was not saved: the browser has no room left for it (${error.name === "QuotaExceededError" ? "storage full" : error.message})`
    : `"${name}" was not saved. ${cannotKeep}`);

const replaceQuestion = (name, what) => `Replace the preset "${name}" with ${what}?`;
const unusableName = "A preset's name cannot hold a / or \\ or a control character";

document.getElementById("preset-save").addEventListener("click", () => {
    const name = presets.nameFor(nameBox.value);
    if (name === null) {
        say(unusableName);
        return;
    }
    if (presets.has(name) && !confirm(replaceQuestion(name, "the sound as it is now"))) {
        say(`"${name}" was left as it was`);
        return;
    }
    try {
        presets.save(name);
    } catch (error) {
        say(failedKeeping(name, error));
        return;
    }
    nameBox.value = presetName = name;
    listPresets();
    keepSoundInAddress();
    say(`Saved "${name}"`);
});
document.getElementById("preset-delete").addEventListener("click", () => {
    const typed = nameBox.value.trim();
    const name = presets.find(typed) ?? typed;
    if (!name) say("Type or pick the name of one of your presets to delete it");
    else if (presets.isOwn(name)) {
        try {
            presets.remove(name);
            say(`Deleted "${name}"`);
            nameBox.value = "";
        } catch (error) {
            say(`"${name}" could not be deleted: ${error.message}`);
        }
    } else if (presets.has(name)) say(`"${name}" is a factory preset and stays`);
    else say(`There is no preset named "${name}" to delete`);
    listPresets();
});
document.getElementById("preset-export").addEventListener("click", () => {
    const name = nameBox.value || "Crumbotron preset";
    const link = document.createElement("a");
    const category = presets.has(name) ? presets.category(name) : "";
    link.href = URL.createObjectURL(new Blob([withCategory(values.presetText(), category)], { type: "text/xml" }));
    link.download = `${name}.xml`;
    link.click();
    URL.revokeObjectURL(link.href);
});
// A file that is a preset plays at once, kept or not.
document.getElementById("preset-import").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    event.target.value = "";
    // Read no further than a preset can reach: a larger file is not one.
    const head = file.slice(0, largestPresetBytes + 1);
    const text = head.size <= largestPresetBytes ? await head.text() : null;
    soundHistory.begin(values.all());
    const loaded = text !== null && values.loadPreset(text);
    soundHistory.end(values.all());
    showHuntState();
    if (!loaded) {
        say(`${file.name} is not a Crumbotron preset`);
        return;
    }
    const name = presets.nameFor(file.name.replace(/\.xml$/i, "")) ?? "Imported preset";
    applyLoadedValues(name);
    nameBox.value = name;
    if (presets.has(name) && !confirm(replaceQuestion(name, `the preset in ${file.name}`))) {
        say(`Imported "${name}" to play; the preset "${name}" was left as it was`);
        return;
    }
    try {
        presets.keepText(name, text);
        listPresets();
        say(`Imported "${name}"`);
    } catch (error) {
        say(`Imported "${name}" to play; ${failedKeeping(name, error)}`);
    }
});

// Said once, as the page opens: what the browser keeps is read as far as it can be.
function sayUnreadablePresets() {
    const count = presets.unreadable();
    if (count === 1) say("One of the presets this browser keeps could not be read, and is left out");
    else if (count > 1) say(`${count} of the presets this browser keeps could not be read, and are left out`);
}

// ---- hunting for a sound: undo, init, previous and next, crumble, A/B ----------

const huntButton = (id) => document.getElementById(id);
const initKey = "crumbotron-init";

function showHuntState() {
    huntButton("undo").disabled = !soundHistory.canUndo;
    huntButton("redo").disabled = !soundHistory.canRedo;
    huntButton("slot-a").setAttribute("aria-pressed", String(!comparison.showingB));
    huntButton("slot-b").setAttribute("aria-pressed", String(comparison.showingB));
    huntButton("copy-slot").textContent = comparison.showingB ? "B>A" : "A>B";
}

// A whole new sound as one step, sent to the worklet value by value.
function playWholeSound(next) {
    if (!next) return;
    asOneChange(() => {
        next.forEach((value, index) => values.setParameter(index, value));
        applyLoadedValues(presetName);
    });
}

function undoOrRedo(redo) {
    const next = redo ? soundHistory.redo(values.all()) : soundHistory.undo(values.all());
    if (next) {
        next.forEach((value, index) => values.setParameter(index, value));
        applyLoadedValues(presetName);
    }
    showHuntState();
}

// The player's own start sound, kept by this browser, or every control at its default.
function initSound() {
    const kept = storage?.getItem(initKey);
    const read = kept ? crumbotron.readPreset(kept, parameters.map((p) => p.defaultValue)) : null;
    return read ?? parameters.map((p) => p.defaultValue);
}

huntButton("undo").addEventListener("click", () => undoOrRedo(false));
huntButton("redo").addEventListener("click", () => undoOrRedo(true));
huntButton("init").addEventListener("click", (event) => {
    if (!event.shiftKey) {
        playWholeSound(initSound());
        return;
    }
    try {
        storage?.setItem(initKey, values.presetText());
        say(storage ? "This sound is now your start sound" : cannotKeep);
    } catch (error) {
        say(`The start sound was not kept: ${error.message}`);
    }
});
const stepPreset = (direction) => {
    const name = presetBeside(presets.names(), presets.find(nameBox.value) ?? "", direction);
    if (name !== undefined) loadNamedPreset(name);
};
huntButton("previous-preset").addEventListener("click", () => stepPreset(-1));
huntButton("next-preset").addEventListener("click", () => stepPreset(1));
const throwSeed = () => crypto.getRandomValues(new Uint32Array(1))[0];
huntButton("crumb").addEventListener("click", () => playWholeSound(crumbotron.crumbled(values.all(), false, throwSeed())));
huntButton("crumble").addEventListener("click", () => playWholeSound(crumbotron.crumbled(values.all(), true, throwSeed())));
huntButton("slot-a").addEventListener("click", () => playWholeSound(comparison.show(false, values.all())));
huntButton("slot-b").addEventListener("click", () => playWholeSound(comparison.show(true, values.all())));
huntButton("copy-slot").addEventListener("click", () => {
    comparison.copyToOther(values.all());
    say(`Copied ${comparison.showingB ? "B to A" : "A to B"}`);
});
window.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.target.closest?.("input, select, textarea")) return;
    const key = event.key.toLowerCase();
    const redo = (key === "z" && event.shiftKey) || (key === "y" && !event.shiftKey);
    if (key !== "z" && !redo) return;
    event.preventDefault();
    undoOrRedo(redo);
});

// ---- the page opens -------------------------------------------------------------

const shared = soundFromAddress(parameters);
if (shared) {
    shared.values.forEach((value, index) => value !== null && values.setParameter(index, value));
    presetName = nameBox.value = shared.name;
}
layOutForHands();
listPresets();
describeAll();
showComputerKeys();
showHuntState();
showMidiStatus({ state: navigator.requestMIDIAccess ? "waiting" : "unsupported" });
await applyZoom();
if (!storage) say(cannotKeep);
else sayUnreadablePresets();
showStartSign("Click to start the sound");
if (startWanted) startSound();
await offerKeptTake();
if ("serviceWorker" in navigator) navigator.serviceWorker.register("crumbotron-service-worker.js").catch(() => {});
// For the browser tests and the curious: the sound, what the picture shows, the values.
window.crumbotron = { sound, view, values, parameters, layout, recorder, keyboard, soundHistory, comparison, song };
document.documentElement.dataset.ready = "true";
