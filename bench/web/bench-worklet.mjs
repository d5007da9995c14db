// What one 128-frame quantum of the instrument costs in chromium, for a held
// note and for the heaviest patch, as a share of the quantum's real time:
// the WebAssembly instrument alone in a loop, and the page's audio worklet
// rendering in an OfflineAudioContext (the worklet plus the browser's graph).
// Beside them the native engine's figure for the same work, from
// crumbotron_bench when it is built.
//   scripts/web.sh build && (cd tests/web && npm ci) && node bench/web/bench-worklet.mjs
// ROUNDS (default 7) repetitions of each; the median and the fastest are shown.

import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { openBrowser, openPage, servePage } from "../../tests/web/browser.mjs";
import { root } from "../../tests/web/renderers.mjs";

const rounds = Number(process.env.ROUNDS ?? 7);
const sampleRate = 48000;
const quantum = 128;
const quantumMicroseconds = (quantum / sampleRate) * 1e6;

const patches = {
    "held note": {},
    "heaviest patch": { glitchAmount: 1, chaosMode: 1, resonance: 1, lfoRate: 1 },
};

async function browserFigures(page, settings) {
    return page.evaluate(async ({ settings, rounds, sampleRate, quantum }) => {
        const { parameters } = window.crumbotron;
        const values = parameters.map((p) => settings[p.id] ?? null);
        const wasm = await (await fetch("crumbotron.wasm")).arrayBuffer();
        const { loadCrumbotron } = await import("./crumbotron-wasm.mjs");
        const crumbotron = await loadCrumbotron(wasm.slice(0));

        const loop = [];
        for (let round = 0; round < rounds; ++round) {
            const player = crumbotron.createPlayer(round + 1);
            player.prepare(sampleRate, quantum, 2);
            player.beginBlock(quantum);
            values.forEach((value, index) => value !== null && player.parameter(index, value, 0));
            player.midi([0x90, 60, 110], 0);
            player.endBlock();
            const render = () => { player.beginBlock(quantum); player.endBlock(); };
            for (let i = 0; i < 400; ++i) render();
            const count = 40000;
            const start = performance.now();
            for (let i = 0; i < count; ++i) render();
            loop.push(((performance.now() - start) * 1000) / count);
        }

        const { renderOffline } = await import("./crumbotron-offline.mjs");
        const worklet = [];
        const seconds = 120;
        for (let round = 0; round < rounds; ++round) {
            const start = performance.now();
            await renderOffline({ sampleRate, frames: seconds * sampleRate, seed: round + 1, values,
                                  schedule: [{ frame: 0, bytes: [0x90, 60, 110] }] });
            worklet.push(((performance.now() - start) * 1000) / ((seconds * sampleRate) / quantum));
        }
        return { loop, worklet };
    }, { settings, rounds, sampleRate, quantum });
}

function nativeFigures() {
    const bench = join(root, "build/crumbotron_bench");
    if (!existsSync(bench)) return null;
    const result = spawnSync(bench, ["--benchmark_filter=^Engine/(HeldNote|Heaviest)/block:256/", "--benchmark_format=json",
                                     `--benchmark_repetitions=${rounds}`], { encoding: "utf8", maxBuffer: 1 << 26 });
    if (result.status !== 0) return null;
    const runs = JSON.parse(result.stdout).benchmarks.filter((b) => b.run_type === "iteration");
    const perQuantum = (name) => runs.filter((b) => b.name.startsWith(`Engine/${name}/`))
        .map((b) => (b.ns_per_frame * quantum) / 1000);
    return { "held note": perQuantum("HeldNote"), "heaviest patch": perQuantum("Heaviest") };
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const describe = (list) => list?.length
    ? `${median(list).toFixed(2)} µs (${(100 * median(list) / quantumMicroseconds).toFixed(2)} %), fastest ${Math.min(...list).toFixed(2)} µs`
    : "not measured";

const server = await servePage();
const browser = await openBrowser();
try {
    await openPage(browser.page, server.url);
    const native = nativeFigures();
    console.log(`one ${quantum}-frame quantum at ${sampleRate} Hz lasts ${quantumMicroseconds.toFixed(1)} µs; median of ${rounds} rounds`);
    for (const [name, settings] of Object.entries(patches)) {
        const { loop, worklet } = await browserFigures(browser.page, settings);
        console.log(`${name}:`);
        console.log(`  WebAssembly, chromium, in a loop:         ${describe(loop)}`);
        console.log(`  audio worklet, OfflineAudioContext:        ${describe(worklet)}`);
        console.log(`  native engine (crumbotron_bench, block 256): ${describe(native?.[name])}`);
    }
} finally {
    await browser.close();
    server.stop();
}
