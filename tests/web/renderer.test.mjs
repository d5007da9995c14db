// The node renderer plays the same instrument as the native one: the same
// bytes for seeded performances, the same answer to bad input.

import assert from "node:assert/strict";
import { test } from "node:test";
import { fileExists, nativeRenderer, nodeRenderer, render, renderBoth, run, wavChannels } from "./renderers.mjs";

const performances = [
    ["pulse voice, held note", "--note 60:100:0:1 --seed 1"],
    ["noise voice", "--set waveSelect=1 --note 57:110:0:1 --seed 2"],
    ["filter shut, full resonance", "--set filterCutoff=0 --set resonance=1 --note 45:127:0:1.5 --seed 3"],
    ["filter open, full resonance, fast LFO", "--set filterCutoff=1 --set resonance=1 --set lfoRate=1 --note 72:100:0:1.5 --seed 4"],
    ["full glitch, narrow pulse", "--set glitchAmount=1 --set pulseWidth=0.05 --note 60:100:0:1.5 --seed 5"],
    ["chaos, then the watched knobs turned", "--set chaosMode=1 --set resonance=0.8 --note 45:100:0:4 --set filterCutoff=0.3@1 --set masterTune=0.5@2 --set glitchAmount=0.6@3 --seed 9"],
    ["the four recordings at 44.1 kHz", "--rate 44100 --note 60:100:0:0.1 --pad 0:0.2 --pad 1:0.6 --pad 2:1.1 --pad 3:1.7 --seed 6"],
    ["the four recordings at 48 kHz, from notes 36 to 39", "--note 36:100:0:0.3 --note 37:100:0.5:0.3 --note 38:100:1:0.3 --note 39:100:1.6:0.3 --seed 7"],
    ["the recordings through the filter and glitch", "--set filterCutoff=0.4 --set glitchAmount=0.7 --note 60:100:0:0.1 --pad 2:0.2 --pad 2:0.9 --seed 8"],
    ["pitch wheel", "--note 57:110:0:3 --bend -1:0 --bend -0.5:0.1 --bend 0:0.2 --bend 1:1.4 --bend -1:2.5 --seed 10"],
    ["mod wheel", "--set lfoRate=0.4 --note 64:100:0:3 --cc 1:127:1 --seed 11"],
    ["sustain pedal", "--cc 64:127:0 --note 60:100:0:0.5 --note 62:100:0.7:0.2 --cc 64:0:2 --seed 12"],
    ["automation, stepped every 128 frames", "--block 128 --set resonance=0.8 --note 45:100:0:4 --set filterCutoff=0.1@0 --set filterCutoff=0.3@1 --set filterCutoff=0.6@2 --set filterCutoff=0.9@3 --set release=1@3.5 --seed 13"],
    ["factory preset, mono, odd block size", "--preset \"Killer lead\" --channels 1 --block 7 --note 60:127:0:0.6 --seconds 1 --seed 14"],
    ["a later factory preset, gliding between joined notes", "--preset \"Overdraft bass\" --note 48:100:0:1 --note 55:100:0.6:1 --seed 17"],
    ["a later factory preset, gliding always, in time with a song", "--preset \"Unpaid siren\" --tempo 100 --note 60:100:0:0.5 --note 67:100:0.6:1 --seed 18"],
    ["in time with a song: a tempo change, bar one late, chaos on the grid", "--set lfoSync=1 --set chaosMode=1 --note 57:110:0:3 --tempo 128 --tempo 93@1.2 --bar-one-at 0.25 --seed 16"],
    ["all notes off mid-note, 96 kHz", "--rate 96000 --note 48:100:0:2 --cc 123:0:0.5 --note 50:100:0.8:0.5 --seed 15"],
];

// Splits a command line as a shell would for these simple cases.
const split = (line) => line.match(/"[^"]*"|\S+/g).map((word) => word.replace(/^"|"$/g, ""));

for (const [name, line] of performances) {
    test(`bit for bit: ${name}`, () => {
        const [native, web] = renderBoth(name.replace(/\W+/g, "-"), split(line));
        const [nativeSamples, webSamples] = [native, web].map(wavChannels);
        const loudest = nativeSamples[0].reduce((most, sample) => Math.max(most, Math.abs(sample)), 0);
        assert.ok(loudest > 0.01, `the native render of "${name}" is silent`);
        const firstDifference = nativeSamples[0].findIndex((sample, i) => !Object.is(sample, webSamples[0][i]));
        assert.equal(firstDifference, -1, `first differing sample: ${firstDifference}`);
        assert.ok(native.equals(web), "the WAV files differ");
    });
}

const firstDifference = (a, b) => a.findIndex((sample, i) => !Object.is(sample, b[i]));

// The default table gives the cutoff controller 74, which moves the knob only
// once it has come to the knob's value, and then from its own frame, inside
// a block as much as at its start.
test("the cutoff's controller changes the sound from its own frame once it has caught the knob", () => {
    const rate = 48000;
    const caughtAt = 0.51;   // frame 24480, inside a block of 512
    const held = ["--note", "57:110:0:1.5", "--block", "512", "--seed", "16"];
    const [untouched, farFromTheKnob, caught] = [
        [],
        ["--cc", "74:0:0.3"],
        ["--cc", "74:0:0.3", "--cc", `74:127:${caughtAt}`],
    ].map((controllers, i) => wavChannels(render(nodeRenderer, `cutoff-controller-${i}`, [...held, ...controllers]))[0]);
    assert.equal(firstDifference(untouched, farFromTheKnob), -1, "a controller that had not caught the knob moved it");
    assert.equal(firstDifference(untouched, caught), Math.round(caughtAt * rate));
});

const badInputs = [
    ["unknown parameter", "--note 60 --set cutoff=1"],
    ["value that is not a number", "--note 60 --set resonance=lots"],
    ["bend out of range", "--bend 3:0"],
    ["rate too low", "--note 60 --rate 1000"],
    ["block of zero", "--note 60 --block 0"],
    ["note out of range", "--note 128"],
    ["three channels", "--note 60 --channels 3"],
    ["negative seed", "--note 60 --seed -1"],
    ["pad out of range", "--pad 4:0"],
    ["controller missing its time", "--cc 1:2"],
    ["option without its value", "--note"],
    ["unknown option", "--note 60 --loud"],
    ["unknown preset", "--preset Nothing --note 60"],
];

for (const [name, line] of badInputs) {
    test(`same refusal: ${name}`, () => {
        const output = `refused-${name.replace(/\W+/g, "-")}.wav`;
        const [native, web] = [nativeRenderer, nodeRenderer].map((renderer) => run(renderer, [output, ...split(line)]));
        assert.equal(native.status, 1);
        assert.equal(web.status, 1);
        assert.match(web.stderr, /^crumbotron-render: [^\n]+\n$/);
        if (name !== "unknown preset")   // the native renderer names its preset folder
            assert.equal(web.stderr, native.stderr);
        assert.equal(fileExists(output), false);
    });
}

test("same refusal: an output folder that does not exist", () => {
    const [native, web] = [nativeRenderer, nodeRenderer].map((renderer) => run(renderer, ["no/such/folder/out.wav", "--note", "60"]));
    assert.equal(native.status, 1);
    assert.equal(web.status, 1);
    assert.equal(web.stderr, native.stderr);
});

test("same refusal: notes without an output file", () => {
    const [native, web] = [nativeRenderer, nodeRenderer].map((renderer) => run(renderer, ["--note", "60"]));
    assert.equal(web.status, 1);
    assert.equal(web.stderr, native.stderr);
});

// What needs files of its own is left to the native renderer, in one line and without a file.
for (const option of ["--midi song.mid", "--state-in chunk.bin", "--state-out chunk.bin", "--png picture.png", "--list-params"]) {
    test(`the node renderer refuses ${option.split(" ")[0]} plainly`, () => {
        const output = `refused-${option.split(" ")[0].slice(2)}.wav`;
        const web = run(nodeRenderer, [output, "--note", "60", ...option.split(" ")]);
        assert.equal(web.status, 1);
        assert.match(web.stderr, /^crumbotron-render: [^\n]*use the native crumbotron-render\n$/);
        assert.equal(fileExists(output), false);
    });
}
