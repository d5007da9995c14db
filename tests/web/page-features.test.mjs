// What a player expects of an instrument in a browser: a volume and a panic
// button, a recording to download, a link that shares the sound, playing
// offline, being shown how to play, and knobs that turn as knobs do.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { canvasBox, controllerSweep, fakeMidiInput, layoutOf, openPage, sendMidi, servePage, valueOf, withPageAt } from "./browser.mjs";
import { nativeRenderer, nodeRenderer, run, scratch, wavChannels } from "./renderers.mjs";

let server;
before(async () => { server = await servePage(); });
after(() => server.stop());

const withPage = (fn, { address = "", ...options } = {}) => withPageAt(server.url + address, fn, options);

const allValues = (page) => page.evaluate(() => window.crumbotron.parameters.map((p) => window.crumbotron.values.parameter(p.index)));
const centreOf = async (locator) => {
    const box = await locator.boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
};

test("Volume and Panic are there by name; Panic silences a long release at once", async () => {
    await withPage(async (page) => {
        const volume = page.getByRole("slider", { name: "Volume" });
        const panic = page.getByRole("button", { name: "Panic" });
        assert.equal(await volume.isVisible(), true);
        await page.locator("[data-parameter=release]").focus();
        await page.keyboard.press("End");   // the longest release
        await page.locator("#start").click();
        await page.keyboard.down("a");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.keyboard.up("a");
        const ringing = await page.evaluate(() => window.testHelpers.loudest(300));
        await panic.click();
        await page.waitForFunction(() => !window.crumbotron.view.voiceActive, null, { timeout: 2000 });
        const after = await page.evaluate(() => window.testHelpers.loudest(300));
        assert.ok(ringing.rms > 0.02 && after.rms < ringing.rms / 4, `Panic left the sound at RMS ${after.rms} (from ${ringing.rms})`);

        // The volume scales what is heard, after the instrument.
        await volume.fill("0");
        assert.equal(await page.evaluate(() => window.crumbotron.sound.gain.gain.value), 0);
    });
});

// Records the worklet while `play` runs in the page (it returns the frame of
// its last event), until a tenth of a second after that event.
async function record(page, play, arg) {
    await page.locator("#record").click();
    await page.waitForFunction(() => window.crumbotron.recorder.frames > 0);
    const lastFrame = await page.evaluate(play, arg);
    await page.waitForFunction((end) => window.crumbotron.sound.context.currentTime * window.crumbotron.sound.context.sampleRate > end + 4800, lastFrame);
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 20000 }), page.locator("#record").click()]);
    assert.ok(download.suggestedFilename().endsWith(".wav"));
    const channels = wavChannels(readFileSync(await download.path()));
    assert.ok(channels[0].reduce((most, s) => Math.max(most, Math.abs(s)), 0) > 0.05, "the recording is silent");
    return {
        channels,
        ...await page.evaluate(() => ({
            rate: window.crumbotron.sound.context.sampleRate, seed: window.crumbotron.sound.seed,
            instrumentStart: window.crumbotron.recorder.instrumentStart, firstFrame: window.crumbotron.recorder.firstFrame })),
    };
}

// A renderer plays the recorded performance from the instrument's first
// frame with its seed, in the worklet's quanta; `performance` makes its
// arguments from the time of a context frame.
function assertRendersAsRecorded(renderer, { channels, rate, seed, instrumentStart, firstFrame }, performance) {
    const output = join(scratch, "recorded.wav");
    const seconds = (frame) => String(frame / rate);
    const args = [output, "--rate", String(rate), "--block", "128", "--seed", String(seed),
                  "--seconds", seconds(firstFrame + channels[0].length),
                  ...performance((frame) => seconds(frame - instrumentStart))];
    const rendered = run(renderer, args);
    assert.equal(rendered.status, 0, rendered.stderr);
    const expected = wavChannels(readFileSync(output));
    channels.forEach((samples, c) => {
        const first = samples.findIndex((sample, i) => !Object.is(sample, expected[c][firstFrame + i]));
        assert.equal(first, -1, `channel ${c} first differs at recorded frame ${first}`);
    });
}

// Notes placed on frames the test chooses, recorded, and rendered again by
// the native renderer from the instrument's first frame with the same seed.
test("a recording is the worklet's own samples: the native renderer renders the same, bit for bit", async () => {
    await withPage(async (page) => {
        await page.locator("#start").click();
        await page.waitForFunction(() => window.crumbotron.sound.context?.state === "running");
        const recording = await record(page, () => {
            const { sound } = window.crumbotron;
            const rate = sound.context.sampleRate;
            const at = Math.ceil(sound.context.currentTime * rate) + Math.round(0.2 * rate);
            window.plannedNotes = [[60, 110, at, at + Math.round(0.3 * rate)], [67, 100, at + Math.round(0.4 * rate), at + Math.round(0.6 * rate)]];
            for (const [note, velocity, on, off] of window.plannedNotes) {
                sound.node.port.postMessage({ type: "midi", bytes: [0x90, note, velocity], time: on / rate });
                sound.node.port.postMessage({ type: "midi", bytes: [0x80, note, 0], time: off / rate });
            }
            return window.plannedNotes[1][3];
        });
        const notes = await page.evaluate(() => window.plannedNotes);
        assertRendersAsRecorded(nativeRenderer, recording, (time) => notes.flatMap(([note, velocity, on, off]) =>
            ["--note", `${note}:${velocity}:${time(on)}:${String((off - on) / recording.rate)}`]));
    });
});

test("a shared link plays the sound it was copied with", async () => {
    let address;
    let sound;
    await withPage(async (page) => {
        await page.locator("#preset-name").fill("Killer lead");
        await page.locator("#preset-name").press("Enter");
        await page.locator("[data-parameter=glitchAmount]").focus();
        await page.keyboard.press("PageUp");
        await page.waitForFunction(() => window.location.search.includes("glitchAmount=") && window.location.search.includes("preset="));
        await page.waitForFunction((glitch) => Math.abs(Number(new URLSearchParams(window.location.search).get("glitchAmount")) - glitch) < 1e-6,
                                   await valueOf(page, "glitchAmount"));
        address = await page.evaluate(() => window.location.search);
        sound = await allValues(page);
    });
    await withPage(async (page) => {
        assert.deepEqual(await allValues(page), sound);
        assert.equal(await page.locator("#preset-name").inputValue(), "Killer lead");
    }, { address });
});

test("the page installs as an app and reloads with no network", async () => {
    await withPage(async (page, browser) => {
        const manifest = await page.evaluate(async () => {
            const link = document.querySelector("link[rel=manifest]");
            return (await fetch(link.href)).json();
        });
        assert.equal(manifest.name, "Crumbotron");
        assert.ok(manifest.icons.length > 0 && manifest.start_url);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 }).catch(() => page.reload());
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
        await browser.context.setOffline(true);
        await page.reload();
        await page.waitForSelector("html[data-ready=true]", { timeout: 10000 });
        await page.locator("#start").click();
        await page.keyboard.down("a");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.keyboard.up("a");
    });
});

test("the computer keys are shown on the keys, the octave with them, and the digits fire the pads", async () => {
    await withPage(async (page) => {
        const layout = await page.evaluate(() => window.crumbotron.layout);
        const labelOver = async (code) => page.locator(`#key-letters span[data-code=${code}]`).boundingBox();
        const keyBox = async (note) => {
            const box = await page.locator("#picture").boundingBox();
            const b = layout.keyRegions.find((r) => r.code === note).bounds;
            return { x: box.x + b.x, width: b.width };
        };
        assert.equal(await page.locator("#key-letters").isVisible(), false);
        await page.getByLabel("Show computer keys").check();
        for (const [code, note] of [["KeyA", 60], ["KeyW", 61], ["KeyK", 72]]) {
            const [label, key] = [await labelOver(code), await keyBox(note)];
            assert.ok(label && Math.abs(label.x + label.width / 2 - (key.x + key.width / 2)) < 1, `${code} is not drawn on note ${note}`);
        }
        assert.match(await page.locator("#octave").textContent(), /C4/);
        await page.locator("#start").click();
        await page.keyboard.press("z");
        assert.match(await page.locator("#octave").textContent(), /C3/);
        await page.keyboard.press("x");
        // A note first: the pads stay silent until one has woken the instrument.
        await page.keyboard.down("a");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.keyboard.up("a");
        await page.locator("[data-parameter=release]").focus();
        await page.keyboard.press("Home");
        await page.evaluate(() => document.activeElement.blur());
        await page.waitForFunction(() => !window.crumbotron.view.voiceActive);
        await page.keyboard.press("1");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.playingKey === -1);
    });
});

const midiCases = [
    { name: "refused", script: `navigator.requestMIDIAccess = () => Promise.reject(new DOMException("denied", "SecurityError"));`,
      expected: /MIDI: permission refused/ },
    { name: "a device", script: `
        window.testMidiInput = { name: "Test keys", state: "connected", onmidimessage: null };
        navigator.requestMIDIAccess = async () => ({ inputs: new Map([["1", window.testMidiInput]]), onstatechange: null });`,
      expected: /MIDI: Test keys/ },
    { name: "none", script: `navigator.requestMIDIAccess = async () => ({ inputs: new Map(), onstatechange: null });`,
      expected: /MIDI: no device connected/ },
];

for (const { name, script, expected } of midiCases) {
    test(`the page says what MIDI there is: ${name}`, async () => {
        await withPage(async (page) => {
            await page.locator("#start").click();
            await page.locator("#midi-status", { hasText: expected }).waitFor({ timeout: 5000 });
            if (name !== "a device") return;
            await page.evaluate(() => window.testMidiInput.onmidimessage({ data: new Uint8Array([0x90, 64, 100]), timeStamp: performance.now() }));
            await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.playingKey === 64);
        }, { initScript: script });
    });
}

test("knobs take the mouse wheel, a double click to the default, Shift for fine moves, and show their value while dragged", async () => {
    await withPage(async (page) => {
        const knob = page.locator("[data-parameter=filterCutoff]");
        const { minimum, maximum, defaultValue } = await page.evaluate(() => window.crumbotron.parameters.find((p) => p.id === "filterCutoff"));
        const span = maximum - minimum;
        const [x, y] = await centreOf(knob);
        const close = (a, b) => Math.abs(a - b) < 0.0015;

        await page.mouse.move(x, y);
        await page.mouse.wheel(0, 100);
        assert.ok(close(await valueOf(page, "filterCutoff"), defaultValue - 0.01 * span), "a wheel notch down is not a hundredth");
        await page.mouse.dblclick(x, y);
        assert.ok(close(await valueOf(page, "filterCutoff"), defaultValue), "a double click does not go back to the default");

        await page.mouse.down();
        await page.mouse.move(x, y + 25, { steps: 5 });
        const coarse = await valueOf(page, "filterCutoff");
        assert.equal(await page.locator("#knob-value").isVisible(), true, "no value shown while dragging");
        assert.equal(await page.locator("#knob-value").textContent(), await knob.getAttribute("aria-valuetext"));
        await page.keyboard.down("Shift");
        await page.mouse.move(x, y + 50, { steps: 5 });
        await page.keyboard.up("Shift");
        await page.mouse.up();
        const fine = await valueOf(page, "filterCutoff");
        assert.ok(close(defaultValue - coarse, 25 / 250 * span), `25 pixels took ${defaultValue - coarse}`);
        assert.ok(close(coarse - fine, 2.5 / 250 * span), `25 pixels with Shift took ${coarse - fine}`);
    });
});

// ---- MIDI controllers -------------------------------------------------------

// A press on the panel (a right-click too) may have started the sound already.
const startWithMidi = async (page) => {
    await page.evaluate(() => document.getElementById("start").click());
    await page.locator("#midi-status", { hasText: /MIDI: Test keys/ }).waitFor({ timeout: 5000 });
};

// Messages are answered in order: once the wave switch, flipped by its own
// controller sent last, has flipped on the page, everything before it was answered.
async function afterAllAnswered(page) {
    const wave = await valueOf(page, "waveSelect");
    await sendMidi(page, [0xb0, 80, wave > 0.5 ? 0 : 127]);
    await page.waitForFunction((was) => {
        const { values, parameters } = window.crumbotron;
        return values.parameter(parameters.find((p) => p.id === "waveSelect").index) !== was;
    }, wave, { timeout: 5000 });
}

const waitForValue = (page, id, expected) => page.waitForFunction(([id, expected]) => {
    const { values, parameters } = window.crumbotron;
    return values.parameter(parameters.find((p) => p.id === id).index) === expected;
}, [id, expected], { timeout: 5000 });

const specOf = (page, id) => page.evaluate((id) => window.crumbotron.parameters.find((p) => p.id === id), id);

async function controllerMenuOf(page, id) {
    await page.locator(`[data-parameter=${id}]`).click({ button: "right" });
    const menu = page.locator("#controller-menu");
    await menu.waitFor({ state: "visible" });
    return menu;
}

test("a MIDI controller moves its knob once it reaches the knob's value; the knob, its text and the address follow", async () => {
    await withPage(async (page) => {
        const cutoff = await specOf(page, "filterCutoff");
        await startWithMidi(page);
        await sendMidi(page, [0xb0, 74, 0]);
        await afterAllAnswered(page);
        assert.equal(await valueOf(page, "filterCutoff"), cutoff.defaultValue, "a controller far from the knob moved it");

        await sendMidi(page, ...controllerSweep(74, 0, 127));
        await waitForValue(page, "filterCutoff", cutoff.maximum);
        const knob = page.locator("[data-parameter=filterCutoff]");
        assert.equal(Number(await knob.getAttribute("aria-valuenow")), cutoff.maximum);
        const text = await page.evaluate((args) => window.crumbotron.values.crumbotron.parameterText(...args), [cutoff.index, cutoff.maximum]);
        assert.equal(await knob.getAttribute("aria-valuetext"), text);
        await page.waitForFunction((max) => Number(new URLSearchParams(location.search).get("filterCutoff")) === max,
                                   cutoff.maximum, { timeout: 5000 });

        // The mod wheel still goes to the engine, and moves no knob.
        const before = await page.evaluate(() => window.crumbotron.parameters.map((p) => window.crumbotron.values.parameter(p.index)));
        await sendMidi(page, ...controllerSweep(1, 0, 127));
        await afterAllAnswered(page);
        const after = await page.evaluate(() => window.crumbotron.parameters.map((p) => window.crumbotron.values.parameter(p.index)));
        const waveIndex = await page.evaluate(() => window.crumbotron.parameters.find((p) => p.id === "waveSelect").index);
        after[waveIndex] = before[waveIndex];
        assert.deepEqual(after, before);
    }, { initScript: fakeMidiInput });
});

test("a control's menu learns a controller, forgets it and restores the default; the map outlives a reload", async () => {
    await withPage(async (page) => {
        const resonance = await specOf(page, "resonance");
        await startWithMidi(page);
        let menu = await controllerMenuOf(page, "resonance");
        assert.match(await menu.textContent(), /Controller 71/);
        await menu.getByRole("button", { name: "Learn MIDI controller" }).click();
        await sendMidi(page, [0xb0, 20, 0], ...controllerSweep(20, 0, 127));
        await waitForValue(page, "resonance", resonance.maximum);
        assert.match(await controllerMenuOf(page, "resonance").then((m) => m.textContent()), /Controller 20/);
        await page.keyboard.press("Escape");

        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        assert.match(await controllerMenuOf(page, "resonance").then((m) => m.textContent()), /Controller 20/);
        await page.keyboard.press("Escape");
        await startWithMidi(page);
        await sendMidi(page, ...controllerSweep(20, 127, 0));
        await waitForValue(page, "resonance", resonance.minimum);

        menu = await controllerMenuOf(page, "resonance");
        await menu.getByRole("button", { name: "Forget controller" }).click();
        await sendMidi(page, ...controllerSweep(20, 0, 127));
        await afterAllAnswered(page);
        assert.equal(await valueOf(page, "resonance"), resonance.minimum, "a forgotten controller still moves its knob");
        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        menu = await controllerMenuOf(page, "resonance");
        assert.match(await menu.textContent(), /No MIDI controller/);

        await menu.getByRole("button", { name: "Default controller" }).click();
        await startWithMidi(page);
        await sendMidi(page, ...controllerSweep(71, 0, 127));
        await waitForValue(page, "resonance", resonance.maximum);
    }, { initScript: fakeMidiInput });
});

// A knob turned on a MIDI keyboard while a note plays: the page places each
// message on its frame, and the worklet moves the cutoff from that frame, not
// from its quantum's start. Stamped ahead of the page's clock, so that none
// arrives too late for its frame. The renderer plays the same messages on the
// same frames through the same instrument core.
test("a controller's move from a MIDI input sounds from its own frame in the worklet, and the knob follows", async () => {
    await withPage(async (page) => {
        const cutoff = await specOf(page, "filterCutoff");
        await startWithMidi(page);
        await page.evaluate(() => {
            const { port } = window.crumbotron.sound.node;
            const post = port.postMessage.bind(port);
            window.timedMessages = [];
            port.postMessage = (message) => {
                if (message.type === "midi") window.timedMessages.push(message);
                post(message);
            };
        });
        const played = [[0x90, 57, 110], ...controllerSweep(74, 0, 127), [0x80, 57, 0]];
        const recording = await record(page, (played) => {
            const start = performance.now() + 300;
            played.forEach((bytes, i) => window.testMidiInput.onmidimessage({ data: new Uint8Array(bytes), timeStamp: start + i * 7 }));
            const rate = window.crumbotron.sound.context.sampleRate;
            return Math.round(window.timedMessages.at(-1).time * rate);
        }, played);
        const frames = await page.evaluate(() => window.timedMessages.map(({ time }) => Math.round(time * window.crumbotron.sound.context.sampleRate)));
        assert.equal(frames.length, played.length);
        assert.ok(frames.some((frame) => frame % 128 !== 0), "every message fell on a quantum's start");

        assertRendersAsRecorded(nodeRenderer, recording, (time) => [
            "--note", `57:110:${time(frames[0])}:${String((frames.at(-1) - frames[0]) / recording.rate)}`,
            ...played.slice(1, -1).flatMap(([, number, value], i) => ["--cc", `${number}:${value}:${time(frames[i + 1])}`]),
        ]);
        await waitForValue(page, "filterCutoff", cutoff.maximum);
        assert.equal(Number(await page.locator("[data-parameter=filterCutoff]").getAttribute("aria-valuenow")), cutoff.maximum);
    }, { initScript: fakeMidiInput });
});

// ---- the computer keyboard beside the page's own controls ---------------------

test("after the page's own controls are used the computer keys play again; only a text box keeps them", async () => {
    await withPage(async (page) => {
        await page.locator("[data-parameter=release]").focus();
        await page.keyboard.press("Home");
        await page.locator("#start").click();
        const heldKeys = () => page.evaluate(() => [...window.crumbotron.keyboard.held.keys()]);
        const playA = async (what) => {
            await page.keyboard.down("a");
            assert.deepEqual(await heldKeys(), ["KeyA"], `after ${what} the A key played nothing`);
            await page.waitForFunction(() => window.crumbotron.view.voiceActive, null, { timeout: 5000 });
            await page.keyboard.up("a");
            await page.waitForFunction(() => !window.crumbotron.view.voiceActive, null, { timeout: 5000 });
        };
        await page.getByRole("slider", { name: "Volume" }).click();
        await playA("Volume");
        await page.getByLabel("Show computer keys").click();
        await playA("Show computer keys");
        await page.locator("#zoom").focus();
        await playA("the zoom list");
        for (const digit of ["1", "2"]) {
            await page.keyboard.press(digit);
            await page.waitForFunction(() => window.crumbotron.view.voiceActive, null, { timeout: 5000 });
            await page.waitForFunction(() => !window.crumbotron.view.voiceActive, null, { timeout: 5000 });
        }
        assert.equal(await page.locator("#zoom").inputValue(), "fit", "the pad keys changed the zoom");
        assert.equal(await page.evaluate(() => document.activeElement.id), "zoom");

        await page.locator("#preset-name").fill("");
        await page.locator("#preset-name").press("a");
        assert.equal(await page.locator("#preset-name").inputValue(), "a", "the name box lost its letter");
        assert.deepEqual(await heldKeys(), [], "a letter typed in the name box played");
    });
});

test("before the sound starts the MIDI line says what there will be", async () => {
    for (const [script, expected] of [["", /MIDI: connects when the sound starts/],
                                      ["delete Navigator.prototype.requestMIDIAccess;", /MIDI: this browser has none/]]) {
        await withPage(async (page) => {
            assert.match(await page.locator("#midi-status").textContent(), expected);
        }, { initScript: script });
    }
});

test("the letters whose notes lie past the pictured keys are named; a preset is found by its name in any case", async () => {
    await withPage(async (page) => {
        const octave = () => page.locator("#octave").textContent();
        assert.match(await octave(), /C4 to F5 \(Z, X\); L P ; ' play notes past the pictured keys/);
        await page.keyboard.press("z");
        assert.equal(await octave(), "Computer keys: C3 to F4 (Z, X)");
        await page.keyboard.press("z");
        assert.match(await octave(), /C2 to F3 .*; A W S E D F T G Y H U J play notes past the pictured keys/);

        await page.locator("#preset-name").fill("killer LEAD");
        await page.locator("#preset-name").press("Enter");
        assert.equal(await page.locator("#status").textContent(), 'Loaded "Killer lead"');
        assert.equal(await page.locator("#preset-name").inputValue(), "Killer lead");
        assert.match(await page.locator("[data-parameter=filterCutoff]").getAttribute("aria-valuetext"), /18\.0 kHz/);
    });
});

// ---- a take is not lost by leaving ------------------------------------------

test("leaving while recording asks first, and a take kept as the page was hidden is offered by the next page", async () => {
    await withPage(async (page, browser) => {
        const dialogs = [];
        page.on("dialog", (dialog) => {
            dialogs.push(dialog.type());
            return dialog.dismiss();
        });
        // Not recording: the page goes without a question.
        await page.locator("#start").click();
        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        assert.deepEqual(dialogs, []);

        await page.locator("#record").click();
        await page.keyboard.down("a");
        await page.waitForFunction(() => window.crumbotron.recorder.frames > 48000, null, { timeout: 10000 });
        await page.keyboard.up("a");
        const asked = page.waitForEvent("dialog", { timeout: 5000 }).catch(() => null);
        await page.close({ runBeforeUnload: true });
        await asked;
        assert.deepEqual(dialogs, ["beforeunload"]);
        assert.equal(page.isClosed(), false, "the page closed while recording");

        await page.evaluate(async () => {
            Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
            document.dispatchEvent(new Event("visibilitychange"));
            delete document.visibilityState;
            await window.crumbotron.recorder.kept;
        });
        const recorded = await page.evaluate(() => window.crumbotron.recorder.frames);
        // The page is then discarded, as a phone does with a hidden tab: the next one offers the take.
        const next = await browser.context.newPage();
        await page.close();
        await openPage(next, server.url);
        const offer = next.getByRole("button", { name: "Save the take kept from before" });
        await offer.waitFor({ timeout: 5000 });
        const [download] = await Promise.all([next.waitForEvent("download"), offer.click()]);
        const channels = wavChannels(readFileSync(await download.path()));
        assert.ok(channels[0].length >= recorded, `the kept take holds ${channels[0].length} frames of the ${recorded} recorded`);
        assert.ok(channels[0].some((sample) => Math.abs(sample) > 0.05), "the kept take is silent");
        await offer.waitFor({ state: "hidden" });
        await next.reload();
        await next.waitForSelector("html[data-ready=true]");
        assert.equal(await offer.isVisible(), false, "the take is offered again once saved");
    });
});

test("undo takes back a whole drag and redo does it again; previous and next walk the presets round; init, crumble and A/B", async () => {
    await withPage(async (page) => {
        const button = (name) => page.getByRole("button", { name, exact: true });
        const defaults = await page.evaluate(() => window.crumbotron.parameters.map((p) => p.defaultValue));
        const before = await allValues(page);

        const [x, y] = await centreOf(page.locator("[data-parameter=filterCutoff]"));
        await page.mouse.move(x, y);
        await page.mouse.down();
        for (let pixel = 2; pixel <= 40; pixel += 2) await page.mouse.move(x, y + pixel);
        await page.mouse.up();
        const dragged = await allValues(page);
        assert.notDeepEqual(dragged, before);

        await button("Undo").click();
        assert.deepEqual(await allValues(page), before, "the whole drag in one step");
        assert.equal(await button("Undo").isDisabled(), true);
        await page.keyboard.press("Control+Shift+Z");
        assert.deepEqual(await allValues(page), dragged);
        await page.keyboard.press("Control+z");
        assert.deepEqual(await allValues(page), before);
        await page.keyboard.press("Control+y");
        assert.deepEqual(await allValues(page), dragged);

        const names = await page.locator("#preset-names option").evaluateAll((options) => options.map((o) => o.value));
        const shown = () => page.locator("#preset-name").inputValue();
        await button("Next preset").click();
        assert.equal(await shown(), names[0], "from none, the first");
        await button("Previous preset").click();
        assert.equal(await shown(), names.at(-1), "before the first, the last");
        await button("Next preset").click();
        assert.equal(await shown(), names[0], "after the last, the first");
        const firstPreset = await allValues(page);
        await button("Undo").click();
        assert.notDeepEqual(await allValues(page), firstPreset, "a preset stepped to is one step to undo");
        await button("Redo").click();

        await button("CRUMBLE").click();
        const crumbled = await allValues(page);
        assert.notDeepEqual(crumbled, firstPreset);
        await button("crumb").click();
        const nudged = await allValues(page);
        assert.notDeepEqual(nudged, crumbled);
        assert.ok(nudged.every((value, index) => Math.abs(value - crumbled[index]) <= 0.21), "a crumb moves each control a little");
        await button("Undo").click();
        await button("Undo").click();
        assert.deepEqual(await allValues(page), firstPreset, "each crumble one step");

        await button("Init").click();
        assert.deepEqual(await allValues(page), defaults);
        assert.equal(await button("Redo").isDisabled(), true, "a new change forgets what was undone");
        await button("Undo").click();
        await button("Init").click({ modifiers: ["Shift"] });
        assert.deepEqual(await allValues(page), firstPreset, "a shift-click keeps the sound and moves nothing");
        await button("CRUMBLE").click();
        await button("Init").click();
        assert.deepEqual(await allValues(page), firstPreset, "the player's own start sound");

        assert.equal(await button("Sound A").getAttribute("aria-pressed"), "true");
        await button("Sound B").click();
        assert.deepEqual(await allValues(page), firstPreset, "B starts as A was left");
        await button("Next preset").click();
        const soundB = await allValues(page);
        await button("Sound A").click();
        assert.deepEqual(await allValues(page), firstPreset);
        await button("Sound B").click();
        assert.deepEqual(await allValues(page), soundB);
        assert.equal(await button("Sound B").getAttribute("aria-pressed"), "true");
        await button("B>A").click();
        await button("Sound A").click();
        assert.deepEqual(await allValues(page), soundB, "B copied over A");
    });
});

// The player's presets found and kept: a search in any case, a category and
// the favourites, stars and categories kept by the browser across a reload,
// and a category travelling in an exported and imported file.
test("presets are found by typed text in any case, starred and given a category that survive a reload and a file", async () => {
    await withPage(async (page) => {
        const found = () => page.locator("#preset-found .choose").allTextContents();
        const search = page.getByRole("searchbox", { name: "Search presets" });
        for (const [typed, names] of [["DARK", ["Dark covid conspiracy bass", "Dark sea"]],
                                      ["drone", ["Dark sea", "Fridge at three", "Waiting room"]],
                                      ["  Lead", ["Killer lead", "Last cigarette lead", "Whining neighbour"]], ["no such sound", []]]) {
            await search.fill(typed);
            assert.deepEqual(await found(), names, `typed "${typed}"`);
        }
        await search.fill("");
        await page.getByRole("combobox", { name: "Show category" }).selectOption("bass");
        assert.deepEqual(await found(), ["Dark covid conspiracy bass", "Landlord bass", "Overdraft bass", "Terror bass"], "the bass presets");
        await page.getByRole("button", { name: "Favourite: Terror bass" }).click();
        assert.deepEqual(await found(), ["Terror bass", "Dark covid conspiracy bass", "Landlord bass", "Overdraft bass"], "a favourite comes first");
        await page.getByRole("combobox", { name: "Show category" }).selectOption("");
        await page.getByLabel("Favourites only").check();
        assert.deepEqual(await found(), ["Terror bass"], "favourites only");
        await page.getByLabel("Favourites only").uncheck();

        await page.locator("#preset-found .choose", { hasText: "Killer lead" }).click();
        assert.equal(await page.locator("#preset-name").inputValue(), "Killer lead");
        const category = page.getByRole("combobox", { name: "Category of the preset shown" });
        assert.equal(await category.inputValue(), "lead", "a factory preset's own category");
        const sound = await page.evaluate(() => window.crumbotron.values.all());
        await category.selectOption("pad");

        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        assert.equal(await page.getByRole("button", { name: "Favourite: Terror bass" }).getAttribute("aria-pressed"), "true", "the star after a reload");
        assert.equal((await found())[0], "Terror bass");
        await page.locator("#preset-found .choose", { hasText: "Killer lead" }).click();
        assert.equal(await category.inputValue(), "pad", "the category after a reload");
        assert.deepEqual(await page.evaluate(() => window.crumbotron.values.all()), sound, "a category changes no sound");

        const [download] = await Promise.all([page.waitForEvent("download"), page.locator("#preset-export").click()]);
        const exported = readFileSync(await download.path(), "utf8");
        assert.match(exported, /<PresetCategory name="pad"\/>/, "the exported file names its category");
        await page.locator("#preset-import").setInputFiles({ name: "Grit.xml", mimeType: "text/xml",
            buffer: Buffer.from(exported.replace('name="pad"', 'name="noise"')) });
        await page.locator("#status", { hasText: 'Imported "Grit"' }).waitFor();
        await page.getByRole("combobox", { name: "Show category" }).selectOption("noise");
        assert.deepEqual(await found(), ["Bad connection", "Dial tone funeral", "Grit", "Static in the hallway"], "an imported file keeps its category");
    });
});

test("the page knows a stepped parameter's whole values and what each shows, and a continuous one has none", async () => {
    await withPage(async (page) => {
        const memory = await specOf(page, "noteMemory");
        assert.equal(memory.steps, 4);
        assert.deepEqual(memory.choices, ["Off", "Last", "Lowest", "Highest"]);
        assert.deepEqual((await specOf(page, "pressureTarget")).choices, ["Off", "Vibrato", "Cutoff", "Both"]);
        assert.deepEqual((await specOf(page, "glideMode")).choices, ["Always", "Joined"]);
        const bend = await specOf(page, "bendRange");
        assert.equal(bend.steps, 24);
        assert.deepEqual([bend.choices[0], bend.choices[1], bend.choices[23]], ["1 st", "2 st", "24 st"]);
        assert.deepEqual((await specOf(page, "mpe")).choices, ["Off", "On"]);
        const glideTime = await specOf(page, "glideTime");
        assert.equal(glideTime.steps, 0);
        assert.deepEqual(glideTime.choices, []);
        const noteValue = await specOf(page, "lfoNote");
        assert.equal(noteValue.steps, 17);
        assert.deepEqual([noteValue.choices[0], noteValue.choices[8], noteValue.choices[12], noteValue.choices[16]],
                         ["8 bars", "1/4", "1/8 T", "1/32"]);
        assert.deepEqual((await specOf(page, "lfoSync")).choices, ["Off", "On"]);
        assert.equal(await page.evaluate(() => window.crumbotron.parameters.length), 20);
    });
});
// ---- the glide row, the sync lever and the settings ---------------------------

// What the page sends the worklet from now on: the last value of each parameter, and the keys.
async function listenToTheSound(page) {
    await page.evaluate(() => {
        const { sound } = window.crumbotron;
        const send = sound.send.bind(sound);
        window.heard = { parameters: new Map(), keys: [] };
        sound.send = (message) => {
            if (message.type === "parameter") window.heard.parameters.set(message.index, message.value);
            if (message.type === "key") window.heard.keys.push(message.bytes);
            send(message);
        };
    });
}
const heardValue = (page, id) => page.evaluate((id) => window.heard.parameters.get(window.crumbotron.parameters.find((p) => p.id === id).index), id);

// The screen point of a place on the picture, and a drag up from it.
const pictureCentre = async (page, area) => {
    const box = await canvasBox(page);
    const zoom = box.width / 750;
    return [box.x + (area.x + area.width / 2) * zoom, box.y + (area.y + area.height / 2) * zoom];
};
async function dragUp(page, area, pixels) {
    const [x, y] = await pictureCentre(page, area);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y - pixels, { steps: 5 });
    await page.mouse.up();
}

test("the glide levers and the glide time knob play from their pictures", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        await listenToTheSound(page);
        for (const id of ["glide", "legato"]) {
            await page.mouse.click(...await pictureCentre(page, layout.switches.find((s) => s.parameter === id)));
            assert.equal(await valueOf(page, id), 1, `a click on the picture of ${id} left it off`);
            assert.equal(await heardValue(page, id), 1, `${id} did not reach the sound`);
        }

        const glideTime = await specOf(page, "glideTime");
        const glideBefore = await valueOf(page, "glideTime");
        await dragUp(page, layout.knobs.find((k) => k.parameter === "glideTime"), 50);
        assert.ok(Math.abs(await valueOf(page, "glideTime") - (glideBefore + 50 / 250 * (glideTime.maximum - glideTime.minimum))) < 0.002);
        assert.equal(await heardValue(page, "glideTime"), await valueOf(page, "glideTime"));
    });
});

test("the LFO Sync lever plays from its picture, and the LFO knob turns the note value while synced", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        await listenToTheSound(page);
        const lever = (id) => layout.switches.find((s) => s.parameter === id);
        await page.mouse.click(...await pictureCentre(page, lever("lfoSync")));
        assert.equal(await valueOf(page, "lfoSync"), 1, "a click on the picture of the sync lever left it off");
        assert.equal(await heardValue(page, "lfoSync"), 1, "the sync did not reach the sound");

        const lfoKnob = layout.knobs.find((k) => k.parameter === "lfoRate");
        const knob = page.locator("[data-parameter=lfoRate]");
        const noteText = () => page.evaluate(() => {
            const { parameters, values } = window.crumbotron;
            const note = parameters.find((p) => p.id === "lfoNote").index;
            return values.crumbotron.parameterText(note, values.parameter(note));
        });
        const rate = await valueOf(page, "lfoRate");
        const note = await valueOf(page, "lfoNote");
        assert.equal(await knob.getAttribute("aria-label"), "LFO Note Value");
        await dragUp(page, lfoKnob, 50);
        assert.ok(await valueOf(page, "lfoNote") > note, "dragged up while synced, the note value did not shorten");
        assert.equal(await heardValue(page, "lfoNote"), await valueOf(page, "lfoNote"));
        assert.equal(await valueOf(page, "lfoRate"), rate, "the rate moved while synced");
        assert.equal(await knob.getAttribute("aria-valuetext"), await noteText());

        await page.mouse.click(...await pictureCentre(page, lever("lfoSync")));
        assert.equal(await knob.getAttribute("aria-label"), "LFO Rate");
        const noteAfter = await valueOf(page, "lfoNote");
        await dragUp(page, lfoKnob, 50);
        assert.ok(Math.abs(await valueOf(page, "lfoRate") - (rate + 0.2)) < 0.002, "unsynced, the knob turns the rate");
        assert.equal(await valueOf(page, "lfoNote"), noteAfter);
    });
});

test("the SET button opens the settings: each moves its parameter and learns a controller; Escape or a click outside closes them", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        await listenToTheSound(page);
        const settings = page.locator("#settings");
        const opener = page.locator("#settings-open");
        assert.equal(await settings.isVisible(), false);
        await page.mouse.click(...await pictureCentre(page, layout.settingsButton));
        assert.equal(await settings.isVisible(), true, "a click on SET did not open the settings");
        assert.equal(await opener.getAttribute("aria-expanded"), "true");
        assert.equal(await page.evaluate(() => document.getElementById("settings").contains(document.activeElement)), true,
                     "the keyboard's focus is not in the settings");

        assert.ok(layout.settings.length > 0);
        for (const place of layout.settings) {
            const p = await specOf(page, place.parameter);
            const input = page.locator(`#setting-${place.parameter}`);
            const [x, y] = await pictureCentre(page, place);
            assert.equal(await page.evaluate(([x, y, id]) => document.elementFromPoint(x, y)?.closest(".setting")?.contains(
                document.getElementById(`setting-${id}`)) ?? false, [x, y, place.parameter]), true, `${place.parameter} is not where the layout puts it`);
            let expected;
            if (p.steps > 0 && !p.isSwitch) {
                expected = p.minimum + 1;
                await input.selectOption(String(expected));
            } else if (p.isSwitch) {
                expected = 1;
                await input.click();
            } else {
                expected = p.maximum;
                await input.fill(String(expected));
            }
            assert.equal(await valueOf(page, place.parameter), expected, place.parameter);
            assert.equal(await heardValue(page, place.parameter), expected, `${place.parameter} did not reach the sound`);
        }

        const specs = await page.evaluate(() => window.crumbotron.parameters);
        const spec = layout.settings.map((place) => specs.find((p) => p.id === place.parameter)).find((p) => p.steps === 0);
        const number = spec.id;
        await startWithMidi(page);
        await page.locator(`#setting-${number}`).click({ button: "right" });
        const menu = page.locator("#controller-menu");
        await menu.waitFor({ state: "visible" });
        assert.equal(await menu.getAttribute("aria-label"), `MIDI controller of ${spec.name}`);
        await menu.getByRole("button", { name: "Learn MIDI controller" }).click();
        assert.equal(await settings.isVisible(), true, "the controller menu closed the settings");
        await sendMidi(page, [0xb0, 20, 127], ...controllerSweep(20, 127, 0));
        await waitForValue(page, number, spec.minimum);

        await page.keyboard.press("Escape");
        assert.equal(await settings.isVisible(), false, "Escape left the settings open");
        assert.equal(await page.evaluate(() => document.activeElement.id), "settings-open");

        await page.keyboard.press("Enter");
        assert.equal(await settings.isVisible(), true, "Enter on SET did not open the settings");
        const key = layout.keyRegions.find((r) => r.code === 64);
        await page.mouse.click(...await pictureCentre(page, key.bounds));
        assert.equal(await settings.isVisible(), false, "a click outside left the settings open");
        assert.deepEqual(await page.evaluate(() => window.heard.keys), [], "the click that closed the settings played a key");
    }, { initScript: fakeMidiInput });
});
