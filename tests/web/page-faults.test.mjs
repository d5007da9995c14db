// The page where browsers and players make life hard: storage refused or
// full, keys let go where the page cannot see them, a suspended or slowly
// loading sound, a phone's screen, a screen of another density, and what
// the server hands out.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { canvasBox, fakeMidiInput, layoutOf, openBrowser, sendMidi, servePage, siteFolder, valueOf, withPageAt } from "./browser.mjs";
import { root } from "./renderers.mjs";

let server;
before(async () => { server = await servePage(); });
after(() => server.stop());

const withPage = (fn, options) => withPageAt(server.url, fn, options);

const zoomOf = (page) => page.evaluate(() => window.crumbotron.view.zoom);
// The centre of an area of the editor, on the screen at the page's zoom.
const onScreen = (box, zoom, area) => [box.x + (area.x + area.width / 2) * zoom, box.y + (area.y + area.height / 2) * zoom];
const keyArea = (region) => ({ ...region.bounds, height: region.bounds.height * 1.6 });
const shortestRelease = async (page) => {
    await page.locator("[data-parameter=release]").focus();
    await page.keyboard.press("Home");
    await page.evaluate(() => document.activeElement.blur());
};
const status = (page) => page.locator("#status").textContent();

test("with site storage refused the page plays, and says that presets cannot be kept", async () => {
    const refuse = `Object.defineProperty(window, "localStorage", { get() {
        throw new DOMException("Failed to read the 'localStorage' property from 'Window': Access is denied for this document.", "SecurityError"); } });`;
    await withPage(async (page, browser) => {
        assert.match(await status(page), /presets cannot be kept/);
        await page.locator("#start").click();
        await page.keyboard.down("a");
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        await page.keyboard.up("a");
        await page.locator("#preset-name").fill("Kept nowhere");
        await page.locator("#preset-save").click();
        assert.match(await status(page), /not saved/);
        assert.deepEqual(browser.problems, []);
    }, { initScript: refuse });
});

test("with site storage refused a switch held down by a finger learns a MIDI controller, which then flips it", async () => {
    const refuse = `Object.defineProperty(window, "localStorage", { get() {
        throw new DOMException("Access is denied for this document.", "SecurityError"); } });`;
    await withPage(async (page, browser) => {
        await page.locator("#start").click();
        await page.locator("#midi-status", { hasText: /MIDI: Test keys/ }).waitFor({ timeout: 5000 });
        const chaos = page.locator("[data-parameter=chaosMode]");
        const touch = (type) => chaos.evaluate((element, type) => {
            const box = element.getBoundingClientRect();
            element.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerType: "touch", pointerId: 7, isPrimary: true,
                                                           clientX: box.x + 2, clientY: box.y + 2 }));
            if (type === "pointerup") element.click();
        }, type);
        await touch("pointerdown");
        const menu = page.locator("#controller-menu");
        await menu.waitFor({ state: "visible", timeout: 5000 });
        await touch("pointerup");
        assert.equal(await valueOf(page, "chaosMode"), 0, "letting go of the long press flipped the switch");
        assert.match(await menu.textContent(), /Controller 81/);
        await menu.getByRole("button", { name: "Learn MIDI controller" }).click();
        await sendMidi(page, [0xb0, 21, 0], [0xb0, 21, 127]);
        await page.waitForFunction(() => window.crumbotron.values.parameter(
            window.crumbotron.parameters.find((p) => p.id === "chaosMode").index) === 1, null, { timeout: 5000 });
        assert.deepEqual(browser.problems, []);
    }, { initScript: refuse + fakeMidiInput });
});

// Headless chromium neither hides a page behind another tab nor takes its
// focus away, so the page is told so as a browser tells it.
const leaving = [
    ["the window loses the focus", () => window.dispatchEvent(new Event("blur"))],
    ["another tab hides the page", () => {
        Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
        delete document.visibilityState;
    }],
];

for (const [what, leave] of leaving) {
    test(`a key let go elsewhere is let go in the page too: ${what}`, async () => {
        await withPage(async (page) => {
            const layout = await layoutOf(page);
            const box = await canvasBox(page);
            await shortestRelease(page);
            await page.locator("#start").click();
            const key = layout.keyRegions.find((r) => r.code === 64);
            await page.mouse.move(...onScreen(box, 1, keyArea(key)));
            await page.mouse.down();
            await page.keyboard.down("d");
            await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.pressedKey === 64);
            await page.evaluate(leave);
            // The mouse button and the key are let go in another tab, where the page hears nothing of it.
            await page.waitForFunction(() => !window.crumbotron.view.voiceActive, null, { timeout: 5000 });
            assert.equal(await page.evaluate(() => window.crumbotron.view.pressedKey), -1, "the pictured key is still marked");
            assert.equal(await page.evaluate(() => document.getElementById("picture").hasPointerCapture(1)), false, "the pointer is still captured");
            // The same key plays again at once (the keyboard's own state let go of first).
            await page.evaluate(() => { window.addEventListener("keyup", (event) => event.stopImmediatePropagation(), { capture: true, once: true }); });
            await page.keyboard.up("d");
            await page.mouse.up();
            await page.keyboard.down("d");
            await page.waitForFunction(() => window.crumbotron.view.voiceActive);
            await page.keyboard.up("d");
        });
    });
}

test("with storage full, Save says so and changes nothing, and an imported file plays as the knobs show", async () => {
    const full = `Storage.prototype.setItem = function () {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };`;
    await withPage(async (page, browser) => {
        const names = () => page.locator("#preset-names option").evaluateAll((options) => options.map((o) => o.value));
        const before = await names();
        await page.locator("#preset-name").fill("No room");
        await page.locator("#preset-save").click();
        assert.match(await status(page), /"No room" was not saved/);
        assert.deepEqual(await names(), before);

        await page.locator("#preset-import").setInputFiles(join(root, "Resources/presets/Dark_sea.xml"));
        await page.locator("#status", { hasText: "Dark_sea" }).waitFor();
        assert.match(await status(page), /not saved/);
        // What the knobs and the settings show is what Save and Export write
        // (a shared knob shows its other parameter only while its switch is on).
        const mismatches = await page.evaluate(() => {
            const { values, parameters, layout } = window.crumbotron;
            const shownOnlyWhileSwitchedTo = (p) => layout.sharedKnobs.some((shared) => shared.moves === p.id);
            const shownBy = (element, p) => {
                if (element.type === "checkbox") return element.checked ? 1 : 0;
                if (element.matches("select, input")) return Number(element.value);
                return p.isSwitch ? (element.getAttribute("aria-checked") === "true" ? 1 : 0) : Number(element.getAttribute("aria-valuenow"));
            };
            return parameters.filter((p) => !shownOnlyWhileSwitchedTo(p)
                && Math.abs(shownBy(document.querySelector(`[data-parameter=${p.id}]`), p) - values.parameter(p.index)) > 1e-6).map((p) => p.id);
        });
        assert.deepEqual(mismatches, []);
        assert.deepEqual(browser.problems, []);
    }, { initScript: full });
});

test("typing a preset's name keeps the sound; saving over a preset asks first", async () => {
    await withPage(async (page) => {
        const resonance = page.locator("[data-parameter=resonance]");
        await resonance.focus();
        await page.keyboard.press("End");
        await page.locator("#preset-name").fill("Mine");
        await page.locator("#preset-save").click();
        await resonance.focus();
        await page.keyboard.press("Home");
        await page.locator("#preset-name").fill("Killer lead");
        await page.locator("#preset-name").fill("Mine");
        assert.equal(await valueOf(page, "resonance"), 0, "typing a name loaded a preset");

        const answers = [false, true];
        const asked = [];
        page.on("dialog", (dialog) => {
            asked.push(dialog.message());
            return answers.shift() ? dialog.accept() : dialog.dismiss();
        });
        await page.locator("#preset-save").click();
        assert.match(asked[0] ?? "", /Replace the preset "Mine"/);
        await page.locator("#preset-name").press("Enter");
        assert.equal(await valueOf(page, "resonance"), 1, "a refused overwrite changed the preset");
        await resonance.focus();
        await page.keyboard.press("Home");
        await page.locator("#preset-save").click();
        assert.equal(asked.length, 2);
        await resonance.focus();
        await page.keyboard.press("End");
        await page.locator("#preset-name").press("Enter");
        assert.equal(await valueOf(page, "resonance"), 0, "an accepted overwrite did not keep the sound");
    });
});

test("deleting says what happened", async () => {
    await withPage(async (page) => {
        await page.locator("#preset-name").fill("Mine");
        await page.locator("#preset-save").click();
        const cases = [
            ["", /Type or pick the name/],
            ["Never saved", /no preset named "Never saved"/],
            ["Killer lead", /"Killer lead" is a factory preset/],
            ["Mine", /Deleted "Mine"/],
            ["Mine", /no preset named "Mine"/],
        ];
        for (const [name, expected] of cases) {
            await page.evaluate(() => { document.getElementById("status").textContent = ""; });
            await page.locator("#preset-name").fill(name);
            await page.locator("#preset-delete").click();
            assert.match(await status(page), expected, `deleting "${name}"`);
        }
    });
});

test("a suspended sound shows the start sign, comes back on a key, and plays no notes kept from meanwhile", async () => {
    await withPage(async (page) => {
        await shortestRelease(page);
        await page.locator("#start").click();
        await page.waitForFunction(() => window.crumbotron.sound.context?.state === "running");
        await page.evaluate(() => window.crumbotron.sound.context.suspend());
        await page.locator("#start").waitFor({ state: "visible", timeout: 5000 });
        // A MIDI keyboard plays on while the sound is away.
        await page.evaluate(() => {
            const { sound } = window.crumbotron;
            for (let i = 0; i < 4; ++i) sound.sendTimed([0x90, 60 + i, 100], performance.now());
        });
        await page.keyboard.press("Shift");
        await page.waitForFunction(() => window.crumbotron.sound.context.state === "running", null, { timeout: 5000 });
        await page.locator("#start").waitFor({ state: "hidden", timeout: 5000 });
        const heard = await page.evaluate(() => window.testHelpers.loudest(500));
        assert.equal(await page.evaluate(() => window.crumbotron.view.voiceActive), false, "the notes kept from meanwhile burst out");
        assert.ok(heard.rms < 0.02, `the notes kept from meanwhile burst out (RMS ${heard.rms})`);
    });
});

test("during a slow load the start sign says so, and a click on it then starts the sound", async () => {
    const browser = await openBrowser({ serviceWorkers: "block" });
    try {
        const { page } = browser;
        let letThrough;
        const held = new Promise((resolve) => { letThrough = resolve; });
        await page.route("**/crumbotron.wasm", async (route) => { await held; await route.continue(); });
        await page.goto(server.url);
        await page.locator("#start").waitFor({ state: "visible" });
        assert.match(await page.locator("#start").textContent(), /Loading/);
        await page.locator("#start").click();
        letThrough();
        await page.waitForSelector("html[data-ready=true]");
        await page.waitForFunction(() => window.crumbotron.sound.context?.state === "running", null, { timeout: 5000 });
        assert.equal(await page.locator("#start").isVisible(), false);
    } finally {
        await browser.close();
    }
});

test("a voice pad marks no key; a key is marked while its note sounds", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const box = await canvasBox(page);
        await shortestRelease(page);
        const key = layout.keyRegions.find((r) => r.code === 60);
        const pad = layout.keyRegions.find((r) => r.code === -2);
        await page.mouse.click(...onScreen(box, 1, keyArea(key)), { delay: 150 });
        await page.waitForFunction(() => window.crumbotron.view.playingKey === 60);
        await page.waitForFunction(() => !window.crumbotron.view.voiceActive);
        await page.mouse.click(...onScreen(box, 1, pad.bounds));
        await page.waitForFunction(() => window.crumbotron.view.voiceActive);
        assert.equal(await page.evaluate(() => window.crumbotron.view.playingKey), -1, "the last played key is marked while the pad sounds");
    });
});

// A point of the picture on the screen, as the page shows it: cut to a part,
// zoomed, and on a phone held upright turned a quarter clockwise (its top on the right).
const shownOf = async (page) => ({ source: { x: 0, y: 0, width: 750, height: 500 }, turned: false,
                                    ...await page.evaluate(() => window.crumbotron.view) });
async function screenPointOf(page, [x, y]) {
    const box = await canvasBox(page);
    const { zoom, source, turned } = await shownOf(page);
    const [across, down] = [(x - source.x) * zoom, (y - source.y) * zoom];
    return turned ? [box.x + box.width - down, box.y + across] : [box.x + across, box.y + down];
}
const centreOf = (area) => [area.x + area.width / 2, area.y + area.height / 2];

// Every control of the page and of the picture, with what a finger would touch of it.
const fingerTargets = `.control, #settings-open, #preset-bar input, #preset-bar button, .toolbar select, .toolbar button:not([hidden]),
    .toolbar input[type=range], .toolbar label:has(input[type=checkbox]), .files button, input[type=file], #start, #controller-menu button`;

const phones = [["held upright", { width: 390, height: 844 }], ["held sideways", { width: 844, height: 390 }]];
for (const [held, viewport] of phones) {
    test(`on a phone ${held}, the keys are on the screen, every control is as large as a finger, and touch plays and turns knobs`, async () => {
        await withPage(async (page, browser) => {
            const layout = await layoutOf(page);
            const box = await canvasBox(page);
            assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width && box.y + box.height <= viewport.height,
                      `the instrument spans ${JSON.stringify(box)} of a ${viewport.width} × ${viewport.height} screen`);
            const keysBottom = await screenPointOf(page, [640, Math.max(...layout.keyRegions.map((r) => r.bounds.y + r.bounds.height))]);
            assert.ok(keysBottom[0] <= viewport.width && keysBottom[1] <= viewport.height, `the keys end at ${keysBottom}, off the screen`);
            const view = await shownOf(page);
            assert.equal(await page.evaluate(() => document.getElementById("picture").width), Math.round(view.source.width * view.zoom * 3));

            await page.locator("[data-parameter=resonance]").click({ button: "right" });
            // A control that is not shown (the start sign once the sound runs) is no target.
            const small = await page.evaluate((selector) => [...document.querySelectorAll(selector)].flatMap((element) => {
                if (element.getClientRects().length === 0)
                    return [];
                const { width, height } = element.getBoundingClientRect();
                return Math.min(width, height) < 44 ? [`${element.id || element.dataset.parameter || element.textContent} ${width} × ${height}`] : [];
            }), fingerTargets);
            assert.deepEqual(small, [], "controls smaller than a finger");
            await page.keyboard.press("Escape");

            // The settings open on a tap, on the screen and each as large as a finger.
            await page.touchscreen.tap(...await screenPointOf(page, centreOf(layout.settingsButton)));
            await page.locator("#settings").waitFor({ state: "visible", timeout: 5000 });
            const settingsBox = await page.locator("#settings").boundingBox();
            assert.ok(settingsBox.x >= 0 && settingsBox.y >= 0 && settingsBox.x + settingsBox.width <= viewport.width
                      && settingsBox.y + settingsBox.height <= viewport.height, `the settings span ${JSON.stringify(settingsBox)}`);
            const smallSettings = await page.evaluate(() => [...document.querySelectorAll("#settings select, #settings input")].flatMap((element) => {
                const { width, height } = element.getBoundingClientRect();
                return Math.min(width, height) < 44 ? [`${element.id} ${width} × ${height}`] : [];
            }));
            assert.deepEqual(smallSettings, [], "settings smaller than a finger");
            await page.keyboard.press("Escape");
            assert.equal(await page.locator("#settings").isVisible(), false);
            for (const control of [...layout.knobs, ...layout.switches, ...layout.sliders]) {
                const [x, y] = await screenPointOf(page, centreOf(control));
                assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.parameter, [x, y]), control.parameter,
                             `a finger on the picture of ${control.parameter} misses it`);
            }
            assert.equal(await page.locator(".help.for-touch").isVisible(), true, "no help for fingers");
            assert.equal(await page.locator(".help.for-mouse").isVisible(), false, "the help speaks of a mouse");

            const cdp = await browser.context.newCDPSession(page);
            const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
            const key = layout.keyRegions.find((r) => r.code === 64);
            const [kx, ky] = await screenPointOf(page, centreOf({ ...key.bounds, height: key.bounds.height * 1.6 }));
            await touch("touchStart", [{ x: kx, y: ky }]);
            await page.waitForFunction(() => window.crumbotron.view.voiceActive && window.crumbotron.view.playingKey === 64, null, { timeout: 10000 });
            await touch("touchEnd", []);

            // Down the picture, whichever way the screen shows it.
            const cutoff = layout.knobs.find((k) => k.parameter === "filterCutoff");
            const [x, y] = await screenPointOf(page, centreOf(cutoff));
            const down = view.turned ? [-1, 0] : [0, 1];
            const before = await valueOf(page, "filterCutoff");
            await touch("touchStart", [{ x, y }]);
            for (let i = 1; i <= 5; ++i) await touch("touchMove", [{ x: x + down[0] * i * 10, y: y + down[1] * i * 10 }]);
            await touch("touchEnd", []);
            const turned = before - (await valueOf(page, "filterCutoff"));
            assert.ok(Math.abs(turned - 50 / view.zoom / 250) < 0.01, `a touch drag of 50 pixels turned the cutoff by ${turned}`);
            assert.deepEqual(browser.problems, []);
        }, { viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    });
}

test("with a mouse the help speaks of the mouse and the computer keys", async () => {
    await withPage(async (page) => {
        assert.equal(await page.locator(".help.for-mouse").isVisible(), true);
        assert.equal(await page.locator(".help.for-touch").isVisible(), false);
    });
});

test("at every zoom step the picture is drawn sharp from the right pictures, and a place on it is the same control", async () => {
    await withPage(async (page) => {
        const layout = await layoutOf(page);
        const key = layout.keyRegions.find((r) => r.code === 64);
        const cutoff = layout.knobs[2];
        for (const step of ["0.75", "1", "1.25", "1.5", "2", "fit"]) {
            await page.locator("#zoom").selectOption(step);
            await page.waitForFunction((step) => step === "fit" || window.crumbotron.view.zoom === Number(step), step);
            const zoom = await zoomOf(page);
            const box = await canvasBox(page);
            assert.ok(Math.abs(box.width - 750 * zoom) < 1, `at ${step} the picture is ${box.width} wide`);
            const drawn = await page.evaluate(() => {
                const canvas = document.getElementById("picture");
                return { width: canvas.width, pictures: performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.includes("/images/background")) };
            });
            assert.equal(drawn.width, Math.round(750 * zoom), `at ${step} the canvas is not one pixel to a screen pixel`);
            if (zoom > 1) assert.ok(drawn.pictures.some((name) => name.endsWith("background_2x.png")), `at ${step} the 2x pictures were not loaded`);
            const [kx, ky] = onScreen(box, zoom, cutoff);
            assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.parameter, [kx, ky]), "filterCutoff", `at ${step}`);
            await page.mouse.move(...onScreen(box, zoom, keyArea(key)));
            await page.mouse.down();
            assert.equal(await page.evaluate(() => window.crumbotron.view.pressedKey), 64, `at ${step} the click missed the key`);
            await page.mouse.up();
        }
        // At 200 % on a screen of one pixel to a point, the panel is the 2x picture to the pixel.
        await page.locator("#zoom").selectOption("2");
        await page.waitForFunction(() => window.crumbotron.view.zoom === 2);
        await page.locator("#start").evaluate((button) => { button.hidden = true; });
        await page.mouse.move(0, 0);
        const shot = (await page.locator("#picture").screenshot({ scale: "device" })).toString("base64");
        const worst = await page.evaluate(async ({ shot, layout }) => {
            const h = window.testHelpers;
            const [a, b] = [await h.pngPixels(shot, 1500, 1000), await h.imagePixels("images/background_2x.png", 1500, 1000)];
            // The wood on the left and the panel's top, where no control lies.
            return Math.max(h.difference(a, b, 1500, { x: 0, y: 0, width: 250, height: 1000 }),
                            h.difference(a, b, 1500, { x: 0, y: 0, width: 1200, height: 180 }));
        }, { shot, layout });
        assert.ok(worst < 0.5, `at 200 % the panel is not the 2x picture (mean difference ${worst})`);
    }, { viewport: { width: 1600, height: 1200 } });
});

// As a browser zoom does: more device pixels to a point, and fewer points to the window.
test("when the device pixel ratio changes, the picture is drawn again at the new one", async () => {
    await withPage(async (page, browser) => {
        const cdp = await browser.context.newCDPSession(page);
        await page.locator("#zoom").selectOption("1");
        for (const ratio of [1, 2, 1.5]) {
            await cdp.send("Emulation.setDeviceMetricsOverride", { width: Math.round(1200 / ratio), height: 800, deviceScaleFactor: ratio, mobile: false });
            await page.waitForFunction((ratio) => document.getElementById("picture").width === 750 * ratio, ratio, { timeout: 5000 });
        }
    }, { viewport: null });
});

test("the site holds only the page, serves the WebAssembly compressed and revalidates", async () => {
    for (const leftover of ["juce/juce_core/juce_core.h", "obj/BinaryData.cpp", "crumbotron-render.mjs"])
        assert.equal((await fetch(new URL(leftover, server.url))).status, 404, `${leftover} is served`);
    const wasm = readFileSync(join(siteFolder, "crumbotron.wasm"));
    for (const encoding of ["br", "gzip"]) {
        const response = await fetch(new URL("crumbotron.wasm", server.url), { headers: { "Accept-Encoding": encoding } });
        assert.equal(response.headers.get("content-encoding"), encoding);
        // fetch undoes the encoding itself.
        assert.ok(Buffer.from(await response.arrayBuffer()).equals(wasm), `the ${encoding} body is not the WebAssembly`);
    }
    const first = await fetch(new URL("crumbotron.wasm", server.url));
    assert.equal(first.headers.get("cache-control"), "no-cache");
    const again = await fetch(new URL("crumbotron.wasm", server.url), { headers: { "If-None-Match": first.headers.get("etag") } });
    assert.equal(again.status, 304);
});

test("the pictures load while the WebAssembly is still on its way", async () => {
    const browser = await openBrowser({ serviceWorkers: "block" });
    try {
        const { page } = browser;
        let letThrough;
        const held = new Promise((resolve) => { letThrough = resolve; });
        await page.route("**/crumbotron.wasm", async (route) => { await held; await route.continue(); });
        const picture = page.waitForRequest((request) => /\/images\/background(_2x)?\.png$/.test(request.url()), { timeout: 10000 });
        await page.goto(server.url);
        const requested = await picture.catch(() => null);
        letThrough();
        assert.ok(requested, "no picture was asked for before the WebAssembly came");
        await page.waitForSelector("html[data-ready=true]");
    } finally {
        await browser.close();
    }
});

// ---- what the browser keeps, damaged or too long ------------------------------

// A list of presets left as another page (or a hand) made it, before the page opens.
const storedPresets = (json) => `if (!sessionStorage.getItem("stored")) {
    localStorage.setItem("crumbotron.presets", ${JSON.stringify(json)});
    sessionStorage.setItem("stored", "1");
}`;

test("a damaged list of kept presets: what cannot be read is left out and said once, the rest plays", async () => {
    const dark = readFileSync(join(root, "Resources/presets/Dark_sea.xml"), "utf8");
    const lists = [
        ["a number for a preset", JSON.stringify({ Arr: 5, Mine: dark }), /One of the presets .* could not be read/, ["Mine"]],
        ["a text that is no preset", JSON.stringify({ Broken: "<nothing/>", Mine: dark }), /One of the presets .* could not be read/, ["Mine"]],
        ["two of them", JSON.stringify({ Arr: [1], Broken: "<GrittleState/>", Mine: dark }), /2 of the presets .* could not be read/, ["Mine"]],
        ["not a list at all", "[5]", /One of the presets .* could not be read/, []],
        ["not even JSON", "{\"Mine\": ", /One of the presets .* could not be read/, []],
    ];
    for (const [what, json, said, own] of lists) {
        await withPage(async (page, browser) => {
            assert.match(await status(page), said, what);
            const names = await page.locator("#preset-names option").evaluateAll((options) => options.map((o) => o.value));
            for (const name of ["Arr", "Broken"]) assert.ok(!names.includes(name), `${what}: "${name}" is listed`);
            for (const name of own) {
                await page.locator("#preset-name").fill(name);
                await page.locator("#preset-name").press("Enter");
                assert.equal(await status(page), `Loaded "${name}"`, what);
            }
            // The page goes on saving beside what it could read.
            await page.locator("#preset-name").fill("Saved after");
            await page.locator("#preset-save").click();
            assert.equal(await status(page), 'Saved "Saved after"', what);
            await page.reload();
            await page.waitForSelector("html[data-ready=true]");
            await page.locator("#preset-name").fill("saved after");
            await page.locator("#preset-name").press("Enter");
            assert.equal(await status(page), 'Loaded "Saved after"', `${what}: a name typed in another case`);
            assert.deepEqual(browser.problems, [], what);
        }, { initScript: storedPresets(json) });
    }
});

test("a preset's name is held to what a preset file's name may be, and the address stays short whatever was kept", async () => {
    const dark = readFileSync(join(root, "Resources/presets/Dark_sea.xml"), "utf8");
    const long = "Very long name ".repeat(1100).trim();
    await withPage(async (page, browser) => {
        // Kept by an older page, which took any name.
        await page.locator("#preset-name").evaluate((box, long) => { box.value = long; }, long);
        await page.locator("#preset-name").press("Enter");
        assert.match(await status(page), /^Loaded "Very long name/);
        await page.waitForFunction(() => window.location.search.includes("resonance="));
        assert.ok(!(await page.evaluate(() => window.location.search)).includes("preset="), "the long name went into the address");

        await page.locator("#preset-name").fill(`${"ü".repeat(200)}`);
        await page.locator("#preset-save").click();
        const saved = await page.locator("#preset-name").inputValue();
        assert.equal(new TextEncoder().encode(saved).length, 250, "the name was not cut to what a file name holds");
        assert.equal(await status(page), `Saved "${saved}"`);
        for (const name of ["a/b", "back\\slash"]) {
            await page.locator("#preset-name").fill(name);
            await page.locator("#preset-save").click();
            assert.match(await status(page), /cannot hold a \/ or \\/, name);
        }
        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        assert.deepEqual(browser.problems, []);
        assert.equal(await page.locator("#preset-name").inputValue(), saved);
    }, { initScript: storedPresets(JSON.stringify({ [long]: dark })) });
});

test("with storage full, a controller map that cannot be kept stays said", async () => {
    const full = `Storage.prototype.setItem = function () {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };`;
    await withPage(async (page) => {
        for (const choice of ["Forget controller", "Default controller"]) {
            await page.locator("[data-parameter=filterCutoff]").click({ button: "right" });
            await page.locator("#controller-menu").getByRole("button", { name: choice }).click();
            assert.match(await status(page), /Filter Cutoff answers to .*no room left to keep the MIDI controllers/, choice);
        }
    }, { initScript: full });
});

test("import refuses a file that gives no parameter a value, and asks before replacing a preset", async () => {
    await withPage(async (page) => {
        const importFile = (name, text) => page.locator("#preset-import").setInputFiles({ name, mimeType: "text/xml", buffer: Buffer.from(text) });
        const resonance = page.locator("[data-parameter=resonance]");
        await resonance.focus();
        await page.keyboard.press("End");
        const nans = (await page.evaluate(() => window.crumbotron.parameters.map((p) => p.id)))
            .map((id) => `<PARAM id="${id}" value="nan"/>`).join("");
        for (const [name, text] of [["empty.xml", "<GrittleState/>"], ["nans.xml", `<GrittleState>${nans}</GrittleState>`],
                                    ["other.xml", `<GrittleState><PARAM id="notOurs" value="0.5"/></GrittleState>`]]) {
            await importFile(name, text);
            await page.locator("#status", { hasText: `${name} is not a Crumbotron preset` }).waitFor();
            assert.equal(await valueOf(page, "resonance"), 1, `${name} changed the sound`);
            const names = await page.locator("#preset-names option").evaluateAll((options) => options.map((o) => o.value));
            assert.ok(!names.includes(name.replace(".xml", "")), `${name} was kept`);
        }

        await page.locator("#preset-name").fill("Mine");
        await page.locator("#preset-save").click();
        const asked = [];
        const answers = [false, true];
        page.on("dialog", (dialog) => {
            asked.push(dialog.message());
            return answers.shift() ? dialog.accept() : dialog.dismiss();
        });
        await importFile("Mine.xml", `<GrittleState><PARAM id="resonance" value="0.25"/></GrittleState>`);
        await page.locator("#status", { hasText: 'the preset "Mine" was left as it was' }).waitFor();
        assert.match(asked[0] ?? "", /Replace the preset "Mine"/);
        assert.equal(await valueOf(page, "resonance"), 0.25, "the refused file does not play");
        await page.locator("#preset-name").press("Enter");
        assert.equal(await valueOf(page, "resonance"), 1, "a refused import replaced the preset");

        await importFile("mine.xml", `<GrittleState><PARAM id="resonance" value="0.5"/></GrittleState>`);
        await page.locator("#status", { hasText: 'Imported "Mine"' }).waitFor();
        assert.equal(asked.length, 2, "importing over a name in another case did not ask");
        await resonance.focus();
        await page.keyboard.press("Home");
        await page.locator("#preset-name").press("Enter");
        assert.equal(await valueOf(page, "resonance"), 0.5, "an accepted import did not replace the preset");
    });
});
