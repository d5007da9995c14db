// Lets the page reload and play with no network: every file of the site is
// kept when the worker installs, and each request asks the network first
// (so a new build is taken at once) and falls back to what was kept.

const cacheName = "crumbotron";

self.addEventListener("install", (event) => {
    event.waitUntil((async () => {
        const files = await (await fetch("site-files.json", { cache: "no-cache" })).json();
        const cache = await caches.open(cacheName);
        await cache.addAll(files.map((file) => new Request(file, { cache: "no-cache" })));
        await self.skipWaiting();
    })());
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        try {
            const response = await fetch(request);
            if (response.ok) await cache.put(cacheKey(request), response.clone());
            return response;
        } catch (error) {
            const kept = await cache.match(cacheKey(request));
            if (kept) return kept;
            throw error;
        }
    })());
});

// The page's address carries the sound; whatever it says, it is the same page.
function cacheKey(request) {
    const url = new URL(request.url);
    url.search = "";
    return url.href;
}
