// SPDX-License-Identifier: Zlib
// The calls of the Windows wallpaper hosts that show the page as the
// desktop's background, with their controls' values (LivelyProperties.json,
// project.json) made into the address's texts and handed on as the address
// would hand them (Tevrin.set in module.js), with the same refusals; a
// refused value's line stands on the page until that setting is taken. Their
// pause stops the frames as a hidden page does.
(function () {
  // Lively's list gives the index of its item, in this order.
  var charsets = ["ascii", "katakana", "digits", "binary", "hex", "film"];
  // The size slider's least place stands for a size that follows the display.
  var sizeAuto = 5;

  // The line of each setting refused and not taken since, in the order
  // they came; the page shows the first.
  var refused = [];
  function tell(name, line) {
    refused = refused.filter(function (r) { return r[0] !== name; });
    if (line) refused.push([name, line]);
    var shown = document.getElementById("message");
    if (!refused.length) {
      if (shown) shown.remove();
      return;
    }
    if (!shown) {
      shown = document.createElement("pre");
      shown.id = "message";
      shown.setAttribute("role", "alert");
      document.body.appendChild(shown);
    }
    shown.textContent = refused[0][1];
  }

  // A control's value as the address's text; null for an empty field (no
  // characters of one's own, no seed).
  function text(name, value) {
    if ((name === "chars" || name === "seed") && value === "") return null;
    if (name === "size" && Number(value) === sizeAuto) return "auto";
    return String(value);
  }
  function set(name, value) {
    return Tevrin.set(name, value).then(function (line) { tell(name, line); });
  }

  // Lively: each control's value as it changes, and every saved one after
  // the page has loaded; with "--pause-event", whether it is paused.
  window.livelyPropertyListener = function (name, value) {
    if (name === "charset" && typeof value === "number") value = charsets[value] || String(value);
    set(name, text(name, value));
  };
  window.livelyWallpaperPlaybackChanged = function (json) {
    Tevrin.pause(JSON.parse(json).IsPaused);
  };

  // Wallpaper Engine: every property at first, then the changed ones; a
  // colour as "r g b", each from 0 to 1.
  function colour(value) {
    var rgb = String(value).trim().split(/\s+/).map(Number);
    if (rgb.length !== 3 || rgb.some(function (c) { return !(c >= 0 && c <= 1); })) return String(value);
    return "#" + rgb.map(function (c) { return (256 | Math.round(c * 255)).toString(16).slice(1); }).join("");
  }
  window.wallpaperPropertyListener = {
    applyUserProperties: function (properties) {
      Object.keys(properties).forEach(function (name) {
        var value = properties[name].value;
        set(name, name === "color" ? colour(value) : text(name, value));
      });
    },
    setPaused: function (paused) { Tevrin.pause(paused); },
  };
})();
