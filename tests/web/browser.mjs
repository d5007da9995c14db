// Debian's chromium driven by Playwright, and the built page served on a free port.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { root } from "./renderers.mjs";

// CRUMBOTRON_SITE serves another build of the page (an older one, to see a test fail on it).
export const siteFolder = process.env.CRUMBOTRON_SITE ?? join(root, "build/web/site");

export async function servePage() {
    const server = spawn(process.execPath, [join(root, "web/serve.mjs"), siteFolder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    const url = await new Promise((resolve, reject) => {
        server.stdout.on("data", (chunk) => {
            const found = /on (http:\/\/localhost:\d+\/)/.exec(String(chunk));
            if (found) resolve(found[1].replace("localhost", "127.0.0.1"));
        });
        server.on("exit", (code) => reject(new Error(`the page server stopped (${code})`)));
    });
    return { url, stop: () => server.kill() };
}

// A fresh profile each time, so nothing of an earlier run is remembered.
// serviceWorkers: "block" for the tests that watch or hold back requests,
// which a service worker would hide from them.
export async function openBrowser({ deviceScaleFactor = 1, viewport = { width: 900, height: 700 }, isMobile = false,
                                    hasTouch = false, serviceWorkers = "allow" } = {}) {
    const profile = mkdtempSync(join(tmpdir(), "crumbotron-chromium-"));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: "/usr/bin/chromium",
        headless: true,
        args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--no-first-run"],
        // No viewport leaves the window's metrics to the test (through CDP).
        viewport, ...(viewport && { deviceScaleFactor, isMobile }), hasTouch, serviceWorkers,
    });
    const page = context.pages()[0] ?? await context.newPage();
    const problems = [];
    page.on("console", (message) => ["error", "warning"].includes(message.type()) && problems.push(message.text()));
    page.on("pageerror", (error) => problems.push(error.message));
    return {
        context, page, problems,
        close: async () => {
            await context.close();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

export async function openPage(page, url) {
    await page.goto(url);
    await page.waitForSelector("html[data-ready=true]");
}

// Pixel and sound helpers that run inside the page.
export const pageHelpers = `
window.testHelpers = {
    async pixels(source, width, height) {
        const bitmap = await createImageBitmap(source, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
        const canvas = new OffscreenCanvas(width, height);
        const g = canvas.getContext("2d");
        g.drawImage(bitmap, 0, 0, width, height);
        return g.getImageData(0, 0, width, height).data;
    },
    async pngPixels(base64, width, height) {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        return this.pixels(new Blob([bytes], { type: "image/png" }), width, height);
    },
    async imagePixels(url, width, height) {
        return this.pixels(await (await fetch(url)).blob(), width, height);
    },
    // Mean absolute difference of red, green and blue over a rectangle.
    difference(a, b, width, { x, y, width: w, height: h }) {
        let sum = 0, count = 0;
        for (let row = y; row < y + h; ++row)
            for (let column = x; column < x + w; ++column)
                for (let c = 0; c < 3; ++c, ++count)
                    sum += Math.abs(a[(row * width + column) * 4 + c] - b[(row * width + column) * 4 + c]);
        return sum / count;
    },
    // The loudest RMS of the output over a stretch of real time, in windows of 1024 frames.
    async loudest(milliseconds, fromHz = 0) {
        const { context, node } = window.crumbotron.sound;
        const analyser = context.createAnalyser();
        analyser.fftSize = 1024;
        node.connect(analyser);
        const samples = new Float32Array(1024);
        const spectrum = new Float32Array(512);
        let loudest = 0, band = 0;
        const end = performance.now() + milliseconds;
        while (performance.now() < end) {
            analyser.getFloatTimeDomainData(samples);
            loudest = Math.max(loudest, Math.sqrt(samples.reduce((sum, s) => sum + s * s, 0) / samples.length));
            analyser.getFloatFrequencyData(spectrum);
            const first = Math.ceil(fromHz / (context.sampleRate / 1024));
            band = Math.max(band, spectrum.slice(first).reduce((sum, db) => sum + 10 ** (db / 10), 0));
            await new Promise((resolve) => setTimeout(resolve, 25));
        }
        node.disconnect(analyser);
        return { rms: loudest, bandPower: band };
    },
};`;

// A browser with the page at the address open and the test helpers in it
// (and any script of the test's own, run before the page's).
export async function withPageAt(url, fn, { initScript, ...options } = {}) {
    const browser = await openBrowser(options);
    try {
        await browser.page.addInitScript(pageHelpers);
        if (initScript) await browser.page.addInitScript(initScript);
        await openPage(browser.page, url);
        await fn(browser.page, browser);
    } finally {
        await browser.close();
    }
}

export const layoutOf = (page) => page.evaluate(() => window.crumbotron.layout);
export const valueOf = (page, id) => page.evaluate((id) => {
    const { values, parameters } = window.crumbotron;
    return values.parameter(parameters.find((p) => p.id === id).index);
}, id);
export const canvasBox = (page) => page.locator("#picture").boundingBox();

// A Web MIDI input the test plays (window.testMidiInput), for an init script.
export const fakeMidiInput = `
    window.testMidiInput = { name: "Test keys", state: "connected", onmidimessage: null };
    navigator.requestMIDIAccess = async () => ({ inputs: new Map([["1", window.testMidiInput]]), onstatechange: null });`;

export const sendMidi = (page, ...messages) => page.evaluate((messages) => {
    for (const bytes of messages)
        window.testMidiInput.onmidimessage({ data: new Uint8Array(bytes), timeStamp: performance.now() });
}, messages);

// A controller's 0-127 in steps from one end to the other, as a turned knob sends them.
export const controllerSweep = (controller, from, to) => {
    const step = from < to ? 4 : -4;
    const values = [];
    for (let value = from; step > 0 ? value < to : value > to; value += step) values.push(value);
    return [...values, to].map((value) => [0xb0, controller, value]);
};
