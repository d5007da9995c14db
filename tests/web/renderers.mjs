// Runs the native crumbotron-render and the node one built from the page's
// WebAssembly, side by side, and reads what they write.

import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const nativeRenderer = join(root, "build/crumbotron-render");
export const nodeRenderer = join(root, "build/web/crumbotron-render.mjs");
export const scratch = mkdtempSync(join(tmpdir(), "crumbotron-web-"));
process.on("exit", () => rmSync(scratch, { recursive: true, force: true }));

export function run(renderer, args) {
    const command = renderer === nodeRenderer ? [process.execPath, [nodeRenderer, ...args]] : [nativeRenderer, args];
    const result = spawnSync(command[0], command[1], { cwd: scratch, encoding: "utf8" });
    return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// Renders one performance; the file's bytes.
export function render(renderer, name, args) {
    const output = join(scratch, `${name}-${renderer === nodeRenderer ? "node" : "native"}.wav`);
    const result = run(renderer, [output, ...args]);
    if (result.status !== 0) throw new Error(`${renderer} ${args.join(" ")}: ${result.stderr}`);
    return readFileSync(output);
}

// Renders one performance with both; the two files' bytes.
export const renderBoth = (name, args) => [nativeRenderer, nodeRenderer].map((renderer) => render(renderer, name, args));

// The samples of a 32-bit float WAV file, channel by channel.
export function wavChannels(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let channels = 0;
    for (let at = 12; at + 8 <= bytes.length; ) {
        const id = bytes.toString("latin1", at, at + 4);
        const size = view.getUint32(at + 4, true);
        if (id === "fmt ") channels = view.getUint16(at + 10, true);
        if (id === "data") {
            const frames = size / 4 / channels;
            return Array.from({ length: channels }, (_, c) =>
                Float32Array.from({ length: frames }, (_, f) => view.getFloat32(at + 8 + (f * channels + c) * 4, true)));
        }
        at += 8 + size + (size & 1);
    }
    throw new Error("no data chunk");
}

export const fileExists = (name) => existsSync(join(scratch, name));
