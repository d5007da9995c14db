#!/usr/bin/env node
// crumbotron-render under node: the page's WebAssembly instrument behind the
// native renderer's command line. Same options, same WAV bytes, same errors.

import { accessSync, constants, readFileSync, renameSync, statSync, unlinkSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { loadCrumbotron } from "./crumbotron-wasm.mjs";

const here = dirname(fileURLToPath(import.meta.url));

const fail = (message) => {
    process.stderr.write(`crumbotron-render: ${message}\n`);
    process.exit(1);
};

const isFolder = (path) => {
    try { return statSync(path).isDirectory(); } catch { return false; }
};

const isWritableFolder = (path) => {
    try { accessSync(path, constants.W_OK); return isFolder(path); } catch { return false; }
};

const crumbotron = await loadCrumbotron(readFileSync(join(here, "crumbotron.wasm")), { cwd: process.cwd() });
const e = crumbotron.exports;
const args = process.argv.slice(2);

if (args.length === 0 || args.includes("--help") || args.includes("-h")) {
    process.stdout.write(crumbotron.text(e.crumbotron_usage()));
    process.exit(args.length === 0 ? 2 : 0);
}

if (!crumbotron.withTexts(args, (pointer) => e.crumbotron_command_parse(pointer, args.length)))
    fail(crumbotron.text(e.crumbotron_command_error()));

const output = crumbotron.text(e.crumbotron_command_output());
if (isFolder(output) || !isWritableFolder(dirname(output)))
    fail(`cannot write ${output}`);

if (!e.crumbotron_command_render())
    fail(crumbotron.text(e.crumbotron_command_error()));

// Written beside the target and moved over it, so a failed write leaves no half-written file.
const wav = new Uint8Array(e.memory.buffer, e.crumbotron_command_wav(), e.crumbotron_command_wav_size());
const temporary = join(dirname(output), `.${process.pid}.crumbotron-render.tmp`);
try {
    writeFileSync(temporary, wav);
    renameSync(temporary, output);
} catch {
    try { unlinkSync(temporary); } catch { /* never written */ }
    fail(`cannot write ${output}`);
}
