// The page in Debian's chromium, used as a player uses it: the picture, the
// controls, the sound, the presets, and the worklet's samples against the
// native renderer's.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { canvasBox, layoutOf, servePage, valueOf, withPageAt } from "./browser.mjs";
import { nativeRenderer, root, run, scratch, wavChannels } from "./renderers.mjs";

let server;
before(async () => { server = await servePage(); });
after(() => server.stop());

const withPage = (fn, options) => withPageAt(server.url, fn, options);

const centre = (box, area) => [box.x + area.x + area.width / 2, box.y + area.y + area.height / 2];
const screenshot = async (page) => (await page.locator("#picture").screenshot({ scale: "device" })).toString("base64");

// Compares a screenshot of the canvas with the editor's pictures, drawn here
// by the editor's rules: outside the controls the panel exactly, and each
// control at the place and turn its value gives it.
async function compareWithPicture(page, scale) {
    const result = await page.evaluate(async ({ shot, scale }) => {
        const { layout, parameters, values } = window.crumbotron;
        const h = window.testHelpers;
        const [width, height] = [750 * scale, 500 * scale];
        const suffix = scale > 1 ? "_2x" : "";
        const actual = await h.pngPixels(shot, width, height);
        const background = await h.imagePixels(`images/background${suffix}.png`, width, height);

        const expectedCanvas = new OffscreenCanvas(width, height);
        const g = expectedCanvas.getContext("2d");
        g.scale(scale, scale);
        const image = async (name) => createImageBitmap(await (await fetch(`images/${name}${suffix}.png`)).blob());
        g.drawImage(await image("background"), 0, 0, 750, 500);
        const proportion = (id) => {
            const p = parameters.find((q) => q.id === id);
            return (values.parameter(p.index) - p.minimum) / (p.maximum - p.minimum);
        };
        const knobs = [["masterTune", "knob_tune"], ["pulseWidth", "knob_pulsewidth"], ["filterCutoff", "knob_cutoff"],
                       ["resonance", "knob_resonance"], ["lfoRate", "knob_lforate"], ["glitchAmount", "knob_glitch"],
                       ["glideTime", "knob_glidetime"]];
        for (const [i, [id, picture]] of knobs.entries()) {
            const area = layout.knobs[i];
            const angle = Math.fround(Math.PI * 1.222) + proportion(id) * (Math.fround(Math.PI * 2.778) - Math.fround(Math.PI * 1.222));
            const [cx, cy] = [area.x + area.width / 2, area.y + area.height / 2];
            g.save();
            g.translate(cx, cy);
            g.rotate(angle);
            g.translate(-cx, -cy);
            g.drawImage(await image(picture), area.x, area.y, area.width, area.height);
            g.restore();
        }
        const slider = layout.sliders.find((s) => s.parameter === "release");
        g.drawImage(await image("knob_release"), slider.x + Math.trunc(6 + proportion("release") * 21), slider.y, 51, 13);
        for (const area of layout.switches) {
            g.save();
            g.translate(0, area.y * 2 + area.height);
            g.scale(1, -1);
            g.drawImage(await image("switch_wave_select"), area.x, area.y, area.width, area.height);
            g.restore();
        }
        const expected = g.getImageData(0, 0, width, height).data;

        const controls = [...layout.knobs, ...layout.switches, ...layout.sliders,
                          layout.activityLight, ...layout.keyRegions.map((r) => r.bounds),
                          { x: layout.presetBox.x, y: layout.presetBox.y, width: 750 - layout.presetBox.x, height: layout.presetBox.height }];
        const scaled = (a) => ({ x: Math.floor(a.x * scale), y: Math.floor(a.y * scale),
                                 width: Math.ceil(a.width * scale), height: Math.ceil(a.height * scale) });
        const covered = new Uint8Array(width * height);
        for (const area of controls.map(scaled))
            for (let y = area.y; y < area.y + area.height; ++y)
                covered.fill(1, y * width + area.x, y * width + area.x + area.width);
        let outsideWorst = 0, outsidePixels = 0;
        for (let i = 0; i < width * height; ++i) {
            if (covered[i]) continue;
            ++outsidePixels;
            for (let c = 0; c < 3; ++c)
                outsideWorst = Math.max(outsideWorst, Math.abs(actual[i * 4 + c] - background[i * 4 + c]));
        }
        const controlAreas = [...layout.knobs, ...layout.switches, ...layout.sliders].map(scaled);
        const movingAreas = [...layout.knobs, ...layout.sliders].map(scaled);
        return {
            outsideWorst, outsidePixels,
            againstExpected: controlAreas.map((area) => h.difference(actual, expected, width, area)),
            // The knobs and the slider against the previous screenshot.
            againstPrevious: window.previousShot
                ? movingAreas.map((area) => h.difference(actual, window.previousShot, width, area)) : [],
            previous: (window.previousShot = actual),
        };
    }, { shot: await screenshot(page), scale });
    return result;
}

test("the page loads with no console error or warning", async () => {
    await withPage(async (page, browser) => {
        await page.waitForLoadState("networkidle");
        assert.deepEqual(browser.problems, []);
        assert.equal(await page.locator("#start").isVisible(), true, "no sign that a click starts the sound");
    });
});

for (const scale of [1, 2]) {
    test(`the canvas shows the editor's picture (${scale} device pixel${scale > 1 ? "s" : ""} to a point)`, async () => {
        await withPage(async (page) => {
            await page.locator("#start").evaluate((button) => { button.hidden = true; });
            const defaults = await compareWithPicture(page, scale);
            // Every knob and the slider to the end of its range, where none of them starts.
            for (const id of ["masterTune", "pulseWidth", "filterCutoff", "resonance", "lfoRate", "glitchAmount", "glideTime", "release"]) {
                await page.locator(`[data-parameter=${id}]`).focus();
                await page.keyboard.press("End");
            }
            await page.evaluate(() => document.activeElement.blur());   // no focus ring over the picture
            const turned = await compareWithPicture(page, scale);
            for (const [state, result] of [["at the defaults", defaults], ["turned to the ends", turned]]) {
                assert.ok(result.outsidePixels > 750 * 500 * scale * scale * 0.5);
                assert.equal(result.outsideWorst, 0, `${state}: the panel outside the controls is not the picture's`);
                result.againstExpected.forEach((difference, i) =>
                    assert.ok(difference < 6, `${state}: control ${i} is not drawn as the editor draws it (mean difference ${difference})`));
            }
            turned.againstPrevious.forEach((difference, i) => assert.ok(difference > 1.5, `knob or slider ${i} did not move (${difference})`));
            assert.equal(turned.againstPrevious.length, 8);
        }, { deviceScaleFactor: scale });
    });
}

test("a click on a key lights the lamp and marks the key; the output sounds", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const box = await canvasBox(page);
        const key = layout.keyRegions.find((r) => r.code === 64);
        const before = await screenshot(page);
        await page.mouse.move(...centre(box, { ...key.bounds, height: key.bounds.height * 1.6 }));
        await page.mouse.down();
        await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.playingKey === 64);
        const held = await page.evaluate(() => window.testHelpers.loudest(400));
        const changes = await page.evaluate(async ({ before, after, lamp, key }) => {
            const h = window.testHelpers;
            const [a, b] = [await h.pngPixels(before, 750, 500), await h.pngPixels(after, 750, 500)];
            const lit = await h.imagePixels("images/lamp_lit.png", lamp.width, lamp.height);
            let lampAgainstLit = 0;
            for (let y = 0; y < lamp.height; ++y)
                for (let x = 0; x < lamp.width; ++x)
                    for (let c = 0; c < 3; ++c) {
                        const alpha = lit[(y * lamp.width + x) * 4 + 3] / 255;
                        const i = ((lamp.y + y) * 750 + lamp.x + x) * 4 + c;
                        lampAgainstLit += Math.abs(b[i] - (lit[(y * lamp.width + x) * 4 + c] * alpha + a[i] * (1 - alpha)));
                    }
            const inner = { x: Math.round(key.x) + 2, y: Math.round(key.y) + 100, width: Math.round(key.width) - 4, height: 40 };
            return { lamp: h.difference(a, b, 750, lamp), lampAgainstLit: lampAgainstLit / (lamp.width * lamp.height * 3),
                     key: h.difference(a, b, 750, inner) };
        }, { before, after: await screenshot(page), lamp: layout.activityLight, key: key.bounds });
        await page.mouse.up();
        assert.ok(changes.lamp > 20, `the lamp did not light (${changes.lamp})`);
        assert.ok(changes.lampAgainstLit < 3, `the lamp is not the lit lamp's picture (${changes.lampAgainstLit})`);
        assert.ok(changes.key > 3, `the key is not marked (${changes.key})`);
        assert.ok(held.rms > 0.02, `the realtime output is too quiet while a key is held (RMS ${held.rms})`);
    });
});

test("a knob drag turns the knob's picture and changes the sound", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const box = await canvasBox(page);
        const cutoff = layout.knobs[2];
        await page.locator("#start").click();
        await page.keyboard.down("a");   // the computer keyboard holds a note
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        const open = await page.evaluate(() => window.testHelpers.loudest(400, 3000));
        const before = await screenshot(page);
        await page.mouse.move(...centre(box, cutoff));
        await page.mouse.down();
        await page.mouse.move(centre(box, cutoff)[0], centre(box, cutoff)[1] + 75, { steps: 5 });
        await page.mouse.move(centre(box, cutoff)[0], centre(box, cutoff)[1] + 150, { steps: 5 });
        await page.mouse.up();
        const shut = await page.evaluate(() => window.testHelpers.loudest(400, 3000));
        const turned = await page.evaluate(async ({ before, after, area }) => {
            const h = window.testHelpers;
            return h.difference(await h.pngPixels(before, 750, 500), await h.pngPixels(after, 750, 500), 750, area);
        }, { before, after: await screenshot(page), area: cutoff });
        await page.keyboard.up("a");
        assert.ok(Math.abs((await valueOf(page, "filterCutoff")) - 0.2) < 0.0015, "150 pixels down do not take 0.6 off the cutoff");
        assert.match(await page.locator("[data-parameter=filterCutoff]").getAttribute("aria-valuetext"), /Hz/);
        assert.ok(turned > 5, `the knob's picture did not turn (${turned})`);
        const dropDb = 10 * Math.log10(open.bandPower / shut.bandPower);
        assert.ok(dropDb > 10, `closing the filter took only ${dropDb.toFixed(1)} dB off above 3 kHz`);
    });
});

// Each move adds a step as long as the pointer's distance from the press, so
// one move of 10 pixels adds 10 pixels' worth, and five moves on the way
// (however many of them the browser merges) at most 2 + 4 + 6 + 8 + 10.
test("a release slider drag runs faster the farther it strays, and ends when let go", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const box = await canvasBox(page);
        const slider = layout.sliders.find((s) => s.parameter === "release");
        const { minimum, maximum } = await page.evaluate(() => window.crumbotron.parameters.find((p) => p.id === "release"));
        const pixel = (maximum - minimum) / slider.width;
        await page.locator("[data-parameter=release]").focus();
        await page.keyboard.press("Home");
        const start = await valueOf(page, "release");
        const [x, y] = centre(box, slider);
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x + 10, y, { steps: 5 });
        const dragged = await valueOf(page, "release");
        await page.mouse.up();
        await page.mouse.move(x + 40, y, { steps: 4 });
        assert.ok(dragged >= start + 10 * pixel - 1e-4 && dragged <= start + 30 * pixel + 1e-4,
                  `10 pixels to the right took the release from ${start} to ${dragged}`);
        assert.equal(await valueOf(page, "release"), dragged, "moves after letting go still drag");
    });
});

test("a pad plays its recording", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const box = await canvasBox(page);
        const key = layout.keyRegions.find((r) => r.code === 60);
        const pad = layout.keyRegions.find((r) => r.code === -2);
        await page.locator("[data-parameter=release]").focus();
        await page.keyboard.press("Home");   // the shortest release, so the note's tail is soon gone
        await page.mouse.click(...centre(box, { ...key.bounds, height: key.bounds.height * 1.6 }), { delay: 150 });   // wakes the instrument
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.waitForFunction(() => !window.crumbotron.view.voiceActive);
        const quiet = await page.evaluate(() => window.testHelpers.loudest(300));
        await page.mouse.click(...centre(box, pad.bounds));
        const playing = await page.evaluate(() => window.testHelpers.loudest(500));
        assert.ok(playing.rms > 4 * quiet.rms && playing.rms > 0.02,
                  `the pad's recording is not heard (RMS ${playing.rms} against ${quiet.rms} before)`);
    });
});

// The values of a preset file, as the parameters take them (steps of 0.001, switches 0 or 1).
function presetValues(file) {
    const text = readFileSync(join(root, "Resources/presets", file), "utf8");
    return Object.fromEntries([...text.matchAll(/<PARAM id="(\w+)" value="([^"]+)"/g)].map(([, id, value]) => [id, Number(value)]));
}

// A written preset without the lines of parameters that an older file does
// not name; each of those must hold its default.
function withoutParametersAddedSince(written, older, parameters) {
    const named = new Set([...older.matchAll(/<PARAM id="(\w+)"/g)].map(([, id]) => id));
    return written.split("\n").filter((line) => {
        const [, id, value] = line.match(/<PARAM id="(\w+)" value="([^"]+)"/) ?? [];
        const added = id !== undefined && !named.has(id) && parameters.some((p) => p.id === id);
        if (added) assert.equal(Number(value), parameters.find((p) => p.id === id).defaultValue, `${id} is not at its default`);
        return !added;
    }).join("\n");
}

async function expectValues(page, expected, what) {
    for (const [id, value] of Object.entries(expected))
        assert.ok(Math.abs((await valueOf(page, id)) - value) < 0.0006, `${what}: ${id} is ${await valueOf(page, id)}, not ${value}`);
}

test("a factory preset loads from the preset bar", async () => {
    await withPage(async (page) => {
        const names = await page.locator("#preset-names option").evaluateAll((options) => options.map((o) => o.value));
        const files = readdirSync(join(root, "Resources/presets")).filter((file) => file.endsWith(".xml"));
        assert.deepEqual(names.slice().sort(), files.map((file) => file.slice(0, -4).replaceAll("_", " ")).sort());
        assert.equal(names.length, 24);
        await page.locator("#preset-name").fill("Killer lead");
        await page.locator("#preset-name").press("Enter");
        await expectValues(page, presetValues("Killer_lead.xml"), "Killer lead");
        const text = await page.locator("[data-parameter=filterCutoff]").getAttribute("aria-valuetext");
        assert.equal(text, "18.0 kHz");
    });
});

test("the keyboard reaches the controls, and the player's preset survives a reload; a preset file imports and exports", async () => {
    await withPage(async (page) => {
        const resonance = page.locator("[data-parameter=resonance]");
        await resonance.focus();
        for (let i = 0; i < 5; ++i) await page.keyboard.press("ArrowUp");
        await page.locator("[data-parameter=chaosMode]").focus();
        await page.keyboard.press("Space");
        assert.equal(await page.locator("[data-parameter=chaosMode]").getAttribute("aria-checked"), "true");
        assert.equal(await resonance.getAttribute("aria-valuetext"), "5%");
        await page.locator("#preset-name").fill("Grit for the test");
        await page.locator("#preset-save").click();
        await page.waitForFunction(() => new URLSearchParams(window.location.search).get("chaosMode") === "1");

        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        await expectValues(page, { resonance: 0.05, chaosMode: 1 }, "the sound after a reload");
        await resonance.focus();
        await page.keyboard.press("Home");
        await page.locator("[data-parameter=chaosMode]").focus();
        await page.keyboard.press("Space");
        await expectValues(page, { resonance: 0, chaosMode: 0 }, "after turning the sound back");
        await page.locator("#preset-name").fill("Grit for the test");
        await page.locator("#preset-name").press("Enter");
        await expectValues(page, { resonance: 0.05, chaosMode: 1 }, "the saved preset after a reload");

        await page.locator("#preset-import").setInputFiles(join(root, "Resources/presets/Dark_sea.xml"));
        await page.locator("#status", { hasText: "Imported" }).waitFor();
        await expectValues(page, presetValues("Dark_sea.xml"), "the imported file");
        const [download] = await Promise.all([page.waitForEvent("download"), page.locator("#preset-export").click()]);
        const exported = readFileSync(await download.path(), "utf8");
        assert.equal(download.suggestedFilename(), "Dark_sea.xml");
        const parameters = await page.evaluate(() => window.crumbotron.parameters);
        const file = readFileSync(join(root, "Resources/presets/Dark_sea.xml"), "utf8");
        assert.equal(withoutParametersAddedSince(exported, file, parameters), file, "the exported file is not the preset file");
        await page.locator("#preset-import").setInputFiles({ name: "broken.xml", mimeType: "text/xml", buffer: Buffer.from("<nothing/>") });
        await page.locator("#status", { hasText: "not a Crumbotron preset" }).waitFor();
        await expectValues(page, presetValues("Dark_sea.xml"), "after a file that is no preset");
        const padded = `<GrittleState><PARAM id="resonance" value="0.25"/>${" ".repeat(1 << 20)}</GrittleState>`;
        await page.locator("#preset-import").setInputFiles({ name: "padded.xml", mimeType: "text/xml", buffer: Buffer.from(padded) });
        await page.locator("#status", { hasText: "padded.xml is not a Crumbotron preset" }).waitFor();
        await expectValues(page, presetValues("Dark_sea.xml"), "after a file larger than a preset");
        const older = `<GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>`;
        await page.locator("#preset-import").setInputFiles({ name: "older.xml", mimeType: "text/xml", buffer: Buffer.from(older) });
        await page.locator("#status", { hasText: 'Imported "older"' }).waitFor();
        const defaults = Object.fromEntries(parameters.map((p) => [p.id, p.defaultValue]));
        await expectValues(page, { ...defaults, resonance: 0.25 }, "a preset that leaves parameters out");
    });
});

// What a screen reader is given: chromium's accessibility tree, through the
// DevTools protocol. Its "valuetext" is the number however the page words
// it, so the words are read from the description the tree gives (the title).
async function fullTree(page) {
    const session = await page.context().newCDPSession(page);
    const { nodes } = await session.send("Accessibility.getFullAXTree");
    await session.detach();
    return nodes;
}
const nodesNamed = (nodes, pattern) => nodes.filter((node) => pattern.test(node.name?.value ?? ""));

async function accessibleControls(page) {
    const nodes = await fullTree(page);
    const property = (node, name) => node.properties?.find((p) => p.name === name)?.value.value;
    return nodes.filter((node) => ["slider", "switch"].includes(node.role?.value)).map((node) => ({
        role: node.role.value, name: node.name?.value, value: node.value?.value, description: node.description?.value,
        minimum: property(node, "valuemin"), maximum: property(node, "valuemax"),
        checked: property(node, "checked"), focusable: property(node, "focusable"),
    }));
}

test("the accessibility tree names every control with its value, and follows the keys", async () => {
    await withPage(async (page) => {
        // The parameters the panel has a control for, as its layout places them.
        const parameters = await page.evaluate(() => {
            const { layout, parameters } = window.crumbotron;
            const placed = new Set([...layout.knobs, ...layout.sliders, ...layout.switches].map((control) => control.parameter));
            return parameters.filter((p) => placed.has(p.id));
        });
        assert.ok(parameters.length >= 9, "the panel's nine controls at least");
        let controls = await accessibleControls(page);
        for (const p of parameters) {
            const found = controls.filter((c) => c.name === p.name);
            assert.equal(found.length, 1, `${p.name} is not named once in the tree: ${JSON.stringify(controls)}`);
            const [control] = found;
            assert.equal(control.focusable, true, `${p.name} cannot be focused`);
            const words = await page.locator(`[data-parameter=${p.id}]`).getAttribute(p.isSwitch ? "aria-checked" : "aria-valuetext");
            if (p.isSwitch) {
                assert.equal(control.role, "switch", p.name);
                assert.equal(control.checked, p.defaultValue > 0.5 ? "true" : "false", p.name);
                assert.equal(words, control.checked, p.name);
            } else {
                assert.equal(control.role, "slider", p.name);
                assert.deepEqual([control.value, control.minimum, control.maximum], [p.defaultValue, p.minimum, p.maximum], p.name);
                assert.ok(words, `${p.name} has no words for its value`);
                assert.equal(control.description, `${p.name}: ${words}`, `${p.name}'s value as a screen reader says it`);
            }
        }

        // Tab from the volume goes through every control and pad on the panel.
        await page.getByRole("slider", { name: "Volume" }).focus();
        const tabbed = new Set();
        for (let i = 0; i < 60; ++i) {
            await page.keyboard.press("Tab");
            tabbed.add(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")));
        }
        for (const name of [...parameters.map((p) => p.name), "Voice pad 1", "Voice pad 2", "Voice pad 3", "Voice pad 4"])
            assert.ok(tabbed.has(name), `Tab never reaches ${name}`);

        const cutoff = parameters.find((p) => p.id === "filterCutoff");
        const locator = page.locator("[data-parameter=filterCutoff]");
        await locator.focus();
        await page.keyboard.press("End");
        controls = await accessibleControls(page);
        const atEnd = controls.find((c) => c.name === cutoff.name);
        assert.equal(atEnd.value, cutoff.maximum, "End");
        assert.equal(atEnd.description, `${cutoff.name}: 18.0 kHz`, "End, as the tree says it");
        await page.keyboard.press("Delete");
        assert.ok(Math.abs((await valueOf(page, "filterCutoff")) - cutoff.defaultValue) < 1e-6, "Delete goes back to the default");
        await page.keyboard.press("Home");
        const span = cutoff.maximum - cutoff.minimum;
        await page.keyboard.press("Shift+ArrowUp");
        assert.ok(Math.abs((await valueOf(page, "filterCutoff")) - (cutoff.minimum + 0.001 * span)) < 1e-4, "Shift: a thousandth");
        await page.keyboard.press("ArrowUp");
        assert.ok(Math.abs((await valueOf(page, "filterCutoff")) - (cutoff.minimum + 0.011 * span)) < 1e-4, "then a hundredth");

        const pads = nodesNamed(await fullTree(page), /^Voice pad \d$/);
        assert.deepEqual(pads.map((node) => [node.role.value, node.name.value]),
                         [1, 2, 3, 4].map((n) => ["button", `Voice pad ${n}`]), "the pads in the tree");
        await page.keyboard.down("a");   // a note first: the pads stay silent until one has woken the instrument
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.keyboard.up("a");
        await page.waitForFunction(() => !window.crumbotron.view.voiceActive);
        await page.getByRole("button", { name: "Voice pad 2" }).focus();
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.playingKey === -1);

        const chaos = page.locator("[data-parameter=chaosMode]");
        await chaos.focus();
        for (const [key, expected] of [["ArrowUp", "true"], ["ArrowUp", "true"], ["ArrowDown", "false"], ["End", "true"], ["Delete", "false"]]) {
            await page.keyboard.press(key);
            const tree = (await accessibleControls(page)).find((c) => c.name === parameters.find((p) => p.id === "chaosMode").name);
            assert.equal(tree.checked, expected, `the switch after ${key}`);
        }
    });
});

// Performances played through the page's worklet in an OfflineAudioContext,
// and by the native renderer in 128-frame blocks, as the worklet renders.
const offlinePerformances = [
    { name: "a pulse note with glitch", rate: 48000, seconds: 1.5, seed: 21, set: { glitchAmount: 0.5, resonance: 0.7 },
      notes: [[60, 100, 0.1, 0.8], [67, 120, 0.5, 0.5]] },
    { name: "chaos on a noise voice", rate: 48000, seconds: 2, seed: 22, set: { chaosMode: 1, waveSelect: 1, filterCutoff: 0.5 },
      notes: [[45, 100, 0, 1.5]] },
    { name: "a recording from note 37 at 44.1 kHz", rate: 44100, seconds: 1.5, seed: 23, set: { filterCutoff: 0.9 },
      notes: [[37, 100, 0, 0.2], [62, 90, 0.6, 0.4]] },
];

for (const performance of offlinePerformances) {
    test(`the worklet renders what the native renderer renders, bit for bit: ${performance.name}`, async () => {
        const { rate, seconds, seed, set, notes } = performance;
        const output = join(scratch, `offline-${seed}.wav`);
        const args = [output, "--rate", String(rate), "--block", "128", "--seconds", String(seconds), "--seed", String(seed),
                      ...Object.entries(set).flatMap(([id, value]) => ["--set", `${id}=${value}`]),
                      ...notes.flatMap(([note, velocity, start, length]) => ["--note", `${note}:${velocity}:${start}:${length}`])];
        const native = run(nativeRenderer, args);
        assert.equal(native.status, 0, native.stderr);
        const expected = wavChannels(readFileSync(output));

        const frame = (time) => Math.round(time * rate);
        const schedule = notes.flatMap(([note, velocity, start, length]) => [
            { frame: frame(start), bytes: [0x90, note, velocity], rank: 1 },
            { frame: Math.max(frame(start) + 1, frame(start + length)), bytes: [0x80, note, 0], rank: 0 },
        ]).sort((a, b) => a.frame - b.frame || a.rank - b.rank);

        await withPage(async (page) => {
            const rendered = await page.evaluate(async ({ rate, seconds, seed, set, schedule }) => {
                const { parameters } = window.crumbotron;
                const { renderOffline } = await import("./crumbotron-offline.mjs");
                const values = parameters.map((p) => set[p.id] ?? null);
                const channels = await renderOffline({ sampleRate: rate, frames: Math.round(seconds * rate), seed, values, schedule });
                return channels.map((samples) => {
                    const bytes = new Uint8Array(samples.buffer);
                    let text = "";
                    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
                    return btoa(text);
                });
            }, { rate, seconds, seed, set, schedule });
            const channels = rendered.map((text) => new Float32Array(new Uint8Array(Buffer.from(text, "base64")).buffer));
            channels.forEach((samples, c) => {
                assert.equal(samples.length, expected[c].length);
                const first = samples.findIndex((sample, i) => !Object.is(sample, expected[c][i]));
                assert.equal(first, -1, `channel ${c} first differs at frame ${first}`);
            });
            assert.ok(expected[0].reduce((most, s) => Math.max(most, Math.abs(s)), 0) > 0.01, "the performance is silent");
        });
    });
}
