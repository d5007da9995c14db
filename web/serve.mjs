// Serves the built site: node's own HTTP server, no framework.
//   node web/serve.mjs FOLDER PORT
// A file with a compressed copy beside it (.br, .gz) goes out compressed to
// browsers that take it; every answer is cached on condition that the
// browser asks again (ETag), so a new build is seen at once.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const [folderArgument, port = "8800"] = process.argv.slice(2);
const folder = resolve(folderArgument);
const types = {
    ".html": "text/html; charset=utf-8", ".mjs": "text/javascript", ".js": "text/javascript",
    ".css": "text/css", ".wasm": "application/wasm", ".png": "image/png", ".svg": "image/svg+xml",
    ".xml": "text/xml", ".json": "application/json", ".webmanifest": "application/manifest+json",
};
const encodings = [["br", ".br"], ["gzip", ".gz"]];

async function fileAt(path) {
    try {
        const info = await stat(path);
        return info.isFile() ? info : null;
    } catch {
        return null;
    }
}

// The compressed copy the browser accepts, if there is one, or the file itself.
async function chooseBody(file, acceptEncoding) {
    const accepted = acceptEncoding.split(",").map((part) => part.trim().split(";")[0]);
    for (const [encoding, suffix] of encodings) {
        if (!accepted.includes(encoding)) continue;
        const info = await fileAt(file + suffix);
        if (info) return { path: file + suffix, info, encoding };
    }
    const info = await fileAt(file);
    return info && { path: file, info, encoding: null };
}

const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://localhost").pathname));
    const file = join(folder, path.endsWith("/") ? `${path}index.html` : path);
    if (file !== folder && !file.startsWith(folder + sep)) {
        response.writeHead(403).end();
        return;
    }
    const body = await chooseBody(file, request.headers["accept-encoding"] ?? "");
    if (!body) {
        response.writeHead(404).end("not found");
        return;
    }
    const etag = `"${body.info.size.toString(36)}-${Math.round(body.info.mtimeMs).toString(36)}${body.encoding ? `-${body.encoding}` : ""}"`;
    const headers = {
        "Content-Type": types[extname(file)] ?? "application/octet-stream",
        "Cache-Control": "no-cache", ETag: etag, Vary: "Accept-Encoding",
        ...(body.encoding && { "Content-Encoding": body.encoding }),
    };
    if (request.headers["if-none-match"] === etag) {
        response.writeHead(304, headers).end();
        return;
    }
    response.writeHead(200, { ...headers, "Content-Length": body.info.size });
    response.end(request.method === "HEAD" ? undefined : await readFile(body.path));
});
// Port 0 takes any free port; the line says which.
server.listen(Number(port), "127.0.0.1", () =>
    process.stdout.write(`serving ${folder} on http://localhost:${server.address().port}/\n`));
