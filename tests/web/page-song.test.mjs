// The page's own song, which LFO Sync follows: heard in the worklet's own
// samples, the filter's sweep comes round once a beat of the typed tempo,
// and Play after Stop starts it again from bar one.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { servePage, withPageAt } from "./browser.mjs";
import { wavChannels } from "./renderers.mjs";

let server;
before(async () => { server = await servePage(); });
after(() => server.stop());

// A held A3 through a low cutoff that the LFO at its deepest sweeps, in time at a quarter note.
const sweptInTime = "?filterCutoff=0.25&lfoRate=1&lfoSync=1&lfoNote=8";

// The moments (in frames) at which the level, in 30 ms windows, rises
// through the middle of its range, each counted once the level has been
// down in its lowest quarter since the last.
function risingMoments(samples, rate) {
    const window = Math.round(0.03 * rate), hop = Math.max(1, Math.floor(window / 32));
    const curve = [];
    for (let start = 0; start + window <= samples.length; start += hop) {
        let sum = 0;
        for (let i = start; i < start + window; ++i) sum += samples[i] * samples[i];
        curve.push(Math.sqrt(sum / window));
    }
    const low = Math.min(...curve), high = Math.max(...curve);
    const middle = (low + high) / 2, bottom = low + (high - low) / 4;
    const moments = [];
    let down = curve[0] < bottom;
    for (let i = 1; i < curve.length; ++i) {
        down ||= curve[i] < bottom;
        if (down && curve[i - 1] < middle && curve[i] >= middle) {
            const fraction = (middle - curve[i - 1]) / (curve[i] - curve[i - 1]);
            moments.push((i - 1 + fraction) * hop + window / 2);
            down = false;
        }
    }
    return moments;
}

// The sweep in a stretch of the recording: its mean period in seconds, and
// where its rises fall in the cycle of a beat counted from the song's start
// (a fraction from -0.5 to 0.5, averaged round the circle).
function sweepIn(samples, rate, from, to, songStart, beatSeconds) {
    const moments = risingMoments(samples.subarray(from, to), rate).map((frame) => frame + from);
    const period = (moments.at(-1) - moments[0]) / (moments.length - 1) / rate;
    const angles = moments.map((frame) => 2 * Math.PI * ((frame - songStart) / rate / beatSeconds));
    const place = Math.atan2(angles.reduce((s, a) => s + Math.sin(a), 0), angles.reduce((s, a) => s + Math.cos(a), 0)) / (2 * Math.PI);
    return { period, place, rises: moments.length };
}

const contextFrame = (page) => page.evaluate(() => Math.floor(window.crumbotron.sound.context.currentTime * window.crumbotron.sound.context.sampleRate));
const waitPastFrame = (page, frame) => page.waitForFunction((end) =>
    window.crumbotron.sound.context.currentTime * window.crumbotron.sound.context.sampleRate > end, frame, { timeout: 20000 });

test("the sweep comes round once a beat of the typed tempo, and Play after Stop starts it again from bar one", async () => {
    await withPageAt(server.url + sweptInTime, async (page) => {
        const tempo = page.getByRole("spinbutton", { name: "Tempo in BPM" });
        const play = page.getByRole("button", { name: "Play" });
        await tempo.fill("150");
        await tempo.press("Enter");
        await play.click();
        assert.equal(await play.getAttribute("aria-pressed"), "true");
        await page.waitForFunction(() => window.crumbotron.sound.context?.state === "running" && window.crumbotron.song.startedAtFrame !== undefined);
        const rate = await page.evaluate(() => window.crumbotron.sound.context.sampleRate);
        await page.evaluate(() => window.crumbotron.sound.send({ type: "key", bytes: [0x90, 57, 110] }));

        await page.locator("#record").click();
        await page.waitForFunction(() => window.crumbotron.recorder.frames > 0);
        const firstStart = await page.evaluate(() => window.crumbotron.song.startedAtFrame);
        // Stopped half-way through a beat, for a beat and a quarter: a song
        // that went on from where it stopped would come back half a cycle
        // out, one that ran on while stopped a quarter.
        const stoppedAt = await page.evaluate(async () => {
            const { sound, song, recorder } = window.crumbotron;
            const rate = sound.context.sampleRate, beat = rate * 60 / 150;
            const songStart = recorder.instrumentStart + song.startedAtFrame;
            const now = () => sound.context.currentTime * rate;
            const until = async (frame) => { while (now() < frame) await new Promise((resolve) => setTimeout(resolve, 1)); };
            const stopAt = songStart + (Math.ceil((now() + 2.5 * rate - songStart) / beat) + 0.5) * beat;
            const button = document.getElementById("song-play");
            await until(stopAt);
            button.click();
            await until(stopAt + 1.25 * beat);
            button.click();
            return stopAt - recorder.instrumentStart;
        });
        await page.waitForFunction((before) => window.crumbotron.song.startedAtFrame !== before, firstStart);
        const secondStart = await page.evaluate(() => window.crumbotron.song.startedAtFrame);
        await waitPastFrame(page, await contextFrame(page) + 2.5 * rate);
        const [download] = await Promise.all([page.waitForEvent("download", { timeout: 20000 }), page.locator("#record").click()]);
        const [left] = wavChannels(readFileSync(await download.path()));
        const recordedFrom = await page.evaluate(() => window.crumbotron.recorder.firstFrame);

        // Stretches of the recording, counted in the instrument's frames as the song's starts are.
        const instrumentFrames = left.length + recordedFrom;
        const inRecording = (frame) => Math.max(0, Math.min(left.length, Math.round(frame - recordedFrom)));
        const sweep = (from, to, start) => sweepIn(left, rate, inRecording(from), inRecording(to), start - recordedFrom, 60 / 150);
        const beforeStop = sweep(Math.max(firstStart + 0.5 * rate, recordedFrom), stoppedAt - 0.1 * rate, firstStart);
        const afterPlay = sweep(secondStart + 0.3 * rate, instrumentFrames, secondStart);
        for (const [name, heard] of [["before the stop", beforeStop], ["after Play again", afterPlay]]) {
            assert.ok(heard.rises >= 4, `${name}: ${heard.rises} rises`);
            assert.ok(Math.abs(heard.period - 0.4) < 0.004, `${name}: the sweep comes round every ${heard.period} s, not 0.4 s`);
        }
        const shift = ((afterPlay.place - beforeStop.place + 1.5) % 1) - 0.5;
        assert.ok(Math.abs(shift) < 0.03, `after Play again the sweep is ${shift} of a cycle from where it was after the first Play`);
    });
});

test("the tempo and Play are reached by Tab and named; under a finger they are 44 px tall", async () => {
    await withPageAt(server.url, async (page) => {
        const tempo = page.getByRole("spinbutton", { name: "Tempo in BPM" });
        const play = page.getByRole("button", { name: "Play" });
        await tempo.focus();
        await page.keyboard.press("ArrowUp");
        assert.equal(await tempo.inputValue(), "121", "an arrow key steps the tempo");
        await page.keyboard.press("Tab");
        assert.equal(await play.evaluate((element) => element === document.activeElement), true, "Tab goes on to Play");
        await page.keyboard.press("Space");
        assert.equal(await play.getAttribute("aria-pressed"), "true", "Space plays");
        await page.reload();
        await page.waitForSelector("html[data-ready=true]");
        assert.equal(await tempo.inputValue(), "121", "the tempo outlives a reload");
    });
    await withPageAt(server.url, async (page) => {
        for (const control of [page.getByRole("spinbutton", { name: "Tempo in BPM" }), page.getByRole("button", { name: "Play" })]) {
            const box = await control.boundingBox();
            assert.ok(box.height >= 44 && box.width >= 44, `${await control.getAttribute("id")} is ${box.width} x ${box.height}`);
        }
    }, { viewport: { width: 800, height: 400 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
});
