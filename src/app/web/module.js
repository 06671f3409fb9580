// SPDX-License-Identifier: Zlib
// What a page tells the program it loads: the canvas to draw into, its
// settings, which come from the page's address as options
// (?color=amber&speed=20 is --color=amber --speed=20), and where its log lines
// go: the console.
var Module = {
  canvas: document.getElementById("canvas"),
  arguments: Array.from(new URLSearchParams(location.search),
                        function (p) { return "--" + p[0] + "=" + p[1]; }),
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  // What the program tells its user: a setting it cannot take stands on the
  // page in place of the rain.
  tell: function (text, isError) {
    (isError ? console.error : console.log)(text);
    if (isError) {
      var line = document.createElement("pre");
      line.id = "message";
      line.textContent = text;
      document.body.replaceChild(line, Module.canvas);
    }
  }
};

// The program draws with WebGL, the saver's page with WebGL 2 (the canvas's
// data-webgl says which). A browser that gives the page none (switched off,
// or with no display to draw on) is told of in the same way, and the program
// does not start.
(function () {
  var kind = Module.canvas.dataset.webgl || "webgl";
  var probe = document.createElement("canvas").getContext(kind);
  if (probe) {
    var lose = probe.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return;
  }
  Module.noInitialRun = true;
  Module.tell("This browser gives the page no " + (kind === "webgl2" ? "WebGL 2" : "WebGL") +
              ", which Tevrin draws with", true);
})();
