// Serves the built page: node's own HTTP server, no framework.
//   node web/serve.mjs FOLDER PORT
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const [folder, port = "8800"] = process.argv.slice(2);
const types = {
    ".html": "text/html; charset=utf-8", ".mjs": "text/javascript", ".js": "text/javascript",
    ".css": "text/css", ".wasm": "application/wasm", ".png": "image/png", ".xml": "text/xml", ".json": "application/json",
};

const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://localhost").pathname));
    const file = join(folder, path.endsWith("/") ? `${path}index.html` : path);
    if (!file.startsWith(folder)) {
        response.writeHead(403).end();
        return;
    }
    try {
        const body = await readFile(file);
        response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream", "Cache-Control": "no-cache" });
        response.end(body);
    } catch {
        response.writeHead(404).end("not found");
    }
});
// Port 0 takes any free port; the line says which.
server.listen(Number(port), "127.0.0.1", () =>
    process.stdout.write(`serving ${folder} on http://localhost:${server.address().port}/\n`));
