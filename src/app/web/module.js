// SPDX-License-Identifier: Zlib
// What a page tells the program it loads: the canvas to draw into, its
// settings, which come from the page's address as options
// (?color=amber&speed=20 is --color=amber --speed=20), and where its log lines
// go: the console. Then how the page changes those settings while the program
// runs (Tevrin.set), which a panel and the wallpaper hosts both use, and
// whether the rain is seen.
var Tevrin = {
  // The address's settings, as the program takes them now. `panel` is the
  // page's own.
  address: new URLSearchParams(location.search),
  pageOnly: ["panel"],
  // Whether the program has read its start's settings (and so takes new
  // ones), and whether it refused them.
  running: false,
  refused: false,
  // A host's pause, on top of the page being hidden.
  paused: false,
};

Tevrin.options = function (params) {
  return Array.from(params).filter(function (p) {
    return Tevrin.pageOnly.indexOf(p[0]) < 0;
  }).map(function (p) { return "--" + p[0] + "=" + p[1]; });
};

var Module = {
  canvas: document.getElementById("canvas"),
  arguments: Tevrin.options(Tevrin.address),
  // Keys reach SDL only on the canvas: on the whole window it takes Tab, the
  // arrows and every typed character from the page's own controls.
  preRun: [function () { ENV.SDL_EMSCRIPTEN_KEYBOARD_ELEMENT = "#canvas"; }],
  // Past the start: main waits in its first sleep, its settings read.
  postRun: [function () {
    Tevrin.running = !Tevrin.refused;
    Tevrin.ready.forEach(function (go) { go(); });
    Tevrin.ready = [];
  }],
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  // What the program tells its user: a setting it cannot take stands on the
  // page in place of the rain.
  tell: function (text, isError) {
    (isError ? console.error : console.log)(text);
    if (isError) {
      Tevrin.refused = true;
      var line = document.createElement("pre");
      line.id = "message";
      line.textContent = text;
      document.body.replaceChild(line, Module.canvas);
    }
  },
  // Whether the program's rain is seen, and a promise kept once it is.
  pageHidden: function () { return document.hidden || Tevrin.paused; },
  pageShown: function () {
    return new Promise(function (resolve) {
      if (!Module.pageHidden()) {
        resolve();
      } else {
        Tevrin.hiddenWaits.push(resolve);
      }
    });
  },
};
Tevrin.ready = [];
Tevrin.hiddenWaits = [];

function tevrinSeen() {
  if (!Module.pageHidden()) {
    Tevrin.hiddenWaits.splice(0).forEach(function (resolve) { resolve(); });
  }
}
document.addEventListener("visibilitychange", tevrinSeen);

// A host's pause: nothing is drawn until it ends, as while the page is hidden.
Tevrin.pause = function (paused) {
  Tevrin.paused = !!paused;
  tevrinSeen();
};

// The texts as C strings, one after the other's terminator, in memory the
// caller frees.
Tevrin.cStrings = function (texts) {
  var sizes = texts.map(function (t) { return Module.lengthBytesUTF8(t) + 1; });
  var buffer = Module._malloc(sizes.reduce(function (a, b) { return a + b; }, 1));
  var at = buffer;
  texts.forEach(function (t, i) {
    Module.stringToUTF8(t, at, sizes[i]);
    at += sizes[i];
  });
  return buffer;
};

// Hands the program `params`' settings; null when it takes them, else its
// one line about the first it cannot take.
Tevrin.hand = function (params) {
  var options = Tevrin.options(params);
  var buffer = Tevrin.cStrings(options);
  var line = Module._tevrin_live_set(options.length, buffer);
  Module._free(buffer);
  return line ? Module.UTF8ToString(line) : null;
};

// The address follows the settings, but not more often than browsers allow
// (WebKit refuses a hundred changes in ten seconds): a slider dragged
// changes it as often as it moves.
Tevrin.written = 0;
Tevrin.writeAddress = function () {
  clearTimeout(Tevrin.writeLater);
  var wait = Tevrin.written + 250 - Date.now();
  if (wait > 0) {
    Tevrin.writeLater = setTimeout(Tevrin.writeAddress, wait);
    return;
  }
  Tevrin.written = Date.now();
  var query = Tevrin.address.toString();
  try {
    history.replaceState(history.state, "", query ? "?" + query : location.pathname);
  } catch (e) {
    console.log("The address could not follow the settings: " + e);
  }
};

// Hands the program the settings `change` makes of the address's: taken,
// the rain starts afresh with them and the address follows. A promise of
// null then, else of the one line the address would have given, with the
// settings as they were. Before the program has started it waits for it;
// after a start it refused, the page opens again at the new address.
Tevrin.change = function (change) {
  return new Promise(function (resolve) {
    function go() {
      var params = new URLSearchParams(Tevrin.address);
      change(params);
      if (Tevrin.refused) {
        location.search = params.toString();
        resolve(null);
        return;
      }
      var line = Tevrin.hand(params);
      if (line) {
        console.error(line);
      } else {
        Tevrin.address = params;
        Tevrin.writeAddress();
      }
      resolve(line);
    }
    if (Tevrin.running || Tevrin.refused) {
      go();
    } else {
      Tevrin.ready.push(go);
    }
  });
};

// Sets `name` to the text `value`, or back to its default for null, with
// the address's other settings, as if the address said so.
Tevrin.set = function (name, value) {
  return Tevrin.change(function (params) {
    if (value === null || value === undefined) {
      params.delete(name);
    } else {
      params.set(name, String(value));
    }
  });
};

// Every setting back to its default; the page's own stay.
Tevrin.reset = function () {
  return Tevrin.change(function (params) {
    Array.from(params.keys()).forEach(function (name) {
      if (Tevrin.pageOnly.indexOf(name) < 0) params.delete(name);
    });
  });
};

// The text of a setting as the page has it now: the address's, or once the
// program runs its default (null for none, as for the seed).
Tevrin.value = function (name) {
  if (Tevrin.address.has(name)) return Tevrin.address.get(name);
  if (!Tevrin.running) return null;
  var buffer = Tevrin.cStrings([name]);
  var text = Module._tevrin_live_default(buffer);
  Module._free(buffer);
  return text ? Module.UTF8ToString(text) : null;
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
