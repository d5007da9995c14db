// Finishes the site folder the page is served from: the layout the
// WebAssembly hands out (so the page can load its pictures before the
// WebAssembly has arrived), the list of files the service worker keeps, and
// the .wasm compressed beside itself for servers that send such files as they are.
//   node web/build/site.mjs SITE_FOLDER
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { loadCrumbotron } from "../page/crumbotron-wasm.mjs";

const site = process.argv[2];
const wasm = readFileSync(join(site, "crumbotron.wasm"));

const crumbotron = await loadCrumbotron(wasm);
writeFileSync(join(site, "layout.json"), crumbotron.text(crumbotron.exports.crumbotron_layout()));

writeFileSync(join(site, "crumbotron.wasm.gz"), gzipSync(wasm, { level: 9 }));
writeFileSync(join(site, "crumbotron.wasm.br"), brotliCompressSync(wasm, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: wasm.length } }));

const files = (folder) => readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [relative(site, path)];
});
const kept = files(site).filter((file) => !/\.(gz|br)$/.test(file) && file !== "site-files.json").sort();
writeFileSync(join(site, "site-files.json"), `${JSON.stringify(["./", ...kept], null, 1)}\n`);
