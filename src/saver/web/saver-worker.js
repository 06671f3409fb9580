// SPDX-License-Identifier: Zlib
// Keeps the saver's page and what it loads, so that it opens without a
// network. Each version has a cache of its own: a new one fills its cache
// when installed and drops the older ones when it takes over.
var cacheName = "tevrin-saver-@PROJECT_VERSION@";
var files = ["saver.html", "module.js", "panel.js", "panel.css", "hosts.js", "tevrin-saver.js",
             "tevrin-saver.wasm", "saver.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith("tevrin-saver-") && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The kept files from the cache, whatever settings the address has; anything
// else from the network as usual.
self.addEventListener("fetch", function (event) {
  var url = new URL(event.request.url);
  var name = url.pathname.slice(url.pathname.lastIndexOf("/") + 1);
  if (event.request.method !== "GET" || url.origin !== location.origin ||
      files.indexOf(name) < 0) {
    return;
  }
  event.respondWith(caches.open(cacheName).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(event.request);
    });
  }));
});
