// SPDX-License-Identifier: Zlib
// The settings panel of both pages: one control for each setting the
// address takes, each change handed to the program at once (Tevrin.set in
// module.js) and a setting it refuses told beside its control with the
// program's line. A small button, seen only while the pointer moves, or the
// S key opens it; Escape closes it. ?panel=0, or a page made for a wallpaper
// host (data-panel="0" on its root), has none.
(function () {
  if (Tevrin.address.get("panel") === "0" || document.documentElement.dataset.panel === "0") {
    return;
  }
  var colours = [["green", "Green", "#00ff00"], ["amber", "Amber", "#ffb000"], ["red", "Red", "#ff0000"],
    ["blue", "Blue", "#0000ff"], ["cyan", "Cyan", "#00ffff"], ["magenta", "Magenta", "#ff00ff"],
    ["yellow", "Yellow", "#ffff00"], ["white", "White", "#ffffff"]];
  var charsets = [["ascii", "Letters, digits and signs"], ["katakana", "Half-width katakana"],
    ["digits", "Digits 0 to 9"], ["binary", "Binary 0 and 1"], ["hex", "Hexadecimal 0 to F"],
    ["film", "The films' mirrored katakana"]];
  // The size slider's least place stands for a size that follows the display.
  var sizeAuto = 5;
  var sliders = [
    { name: "speed", label: "Speed", min: 1, max: 120, says: function (v) { return v + " ticks a second"; } },
    { name: "density", label: "Density", min: 1, max: 100, says: function (v) { return v + " %"; } },
    { name: "size", label: "Size", min: sizeAuto, max: 96,
      says: function (v) { return v === sizeAuto ? "Automatic" : v + " points"; } },
    { name: "glow", label: "Glow", min: 0, max: 100, says: function (v) { return v === 0 ? "None" : String(v); } },
  ];

  function element(tag, attributes, parent) {
    var e = document.createElement(tag);
    Object.keys(attributes).forEach(function (k) {
      if (k === "text") e.textContent = attributes[k];
      else e.setAttribute(k, attributes[k]);
    });
    if (parent) parent.appendChild(e);
    return e;
  }

  var button = element("button", { id: "settings-button", type: "button", "aria-haspopup": "dialog",
    "aria-controls": "panel", "aria-expanded": "false", text: "Settings" }, document.body);
  var panel = element("section", { id: "panel", role: "dialog", "aria-labelledby": "panel-title", hidden: "" },
    document.body);
  element("h2", { id: "panel-title", text: "Settings" }, panel);

  // A labelled row for setting `name` with its refusal line under it; the
  // controls go in the row.
  var lines = {};
  function row(name, label, id) {
    var box = element("div", { class: "setting" }, panel);
    element("label", { for: id, text: label }, box);
    var controls = element("div", { class: "controls" }, box);
    lines[name] = element("p", { class: "refused", id: "line-" + name, role: "status" }, box);
    return controls;
  }
  function described(control, name) {
    control.setAttribute("aria-describedby", "line-" + name);
    return control;
  }
  // Hands the program the setting; its line, if it refuses, beside it.
  function set(name, value) {
    return Tevrin.set(name, value).then(function (line) {
      lines[name].textContent = line || "";
      return line;
    });
  }

  var colourBox = row("color", "Colour", "set-color");
  var colour = described(element("select", { id: "set-color" }, colourBox), "color");
  colours.forEach(function (c) { element("option", { value: c[0], text: c[1] }, colour); });
  element("option", { value: "", text: "Own colour" }, colour);
  // One's own colour from the picker, or typed as #rrggbb: WebKit leaves a
  // colour picker out of the Tab order.
  var own = described(element("input", { id: "set-color-own", type: "color", "aria-label": "Own colour" },
    colourBox), "color");
  var typed = described(element("input", { id: "set-color-text", type: "text", size: 8, autocomplete: "off",
    spellcheck: "false", "aria-label": "Own colour as #rrggbb", placeholder: "#rrggbb" }, colourBox), "color");
  function ownColour(value) {
    colour.value = "";
    set("color", value);
  }
  colour.addEventListener("change", function () {
    if (colour.value) {
      own.value = typed.value = colours.filter(function (c) { return c[0] === colour.value; })[0][2];
      set("color", colour.value);
    } else {
      set("color", own.value);
    }
  });
  own.addEventListener("input", function () {
    typed.value = own.value;
    ownColour(own.value);
  });
  typed.addEventListener("input", function () {
    if (/^#[0-9a-fA-F]{6}$/.test(typed.value)) own.value = typed.value.toLowerCase();
    ownColour(typed.value);
  });

  var slid = {};
  sliders.forEach(function (s) {
    var box = row(s.name, s.label, "set-" + s.name);
    var input = described(element("input", { id: "set-" + s.name, type: "range", min: s.min, max: s.max,
      step: 1 }, box), s.name);
    var shown = element("output", { for: "set-" + s.name, id: "shown-" + s.name }, box);
    slid[s.name] = { input: input, shown: shown, says: s.says };
    input.addEventListener("input", function () {
      var v = Number(input.value);
      shown.textContent = s.says(v);
      input.setAttribute("aria-valuetext", s.says(v));
      set(s.name, s.name === "size" && v === sizeAuto ? "auto" : String(v));
    });
  });

  var charsetBox = row("charset", "Characters", "set-charset");
  var charset = described(element("select", { id: "set-charset" }, charsetBox), "charset");
  charsets.forEach(function (c) { element("option", { value: c[0], text: c[1] }, charset); });
  charset.addEventListener("change", function () { set("charset", charset.value); });

  // One's own characters and the seed: an empty field is none.
  var fields = {};
  [["chars", "Own characters (in place of those above)"], ["seed", "Seed (none: a rain of its own)"]]
    .forEach(function (f) {
      var box = row(f[0], f[1], "set-" + f[0]);
      var input = described(element("input", { id: "set-" + f[0], type: "text", autocomplete: "off",
        spellcheck: "false" }, box), f[0]);
      if (f[0] === "seed") input.setAttribute("inputmode", "numeric");
      fields[f[0]] = input;
      input.addEventListener("input", function () { set(f[0], input.value === "" ? null : input.value); });
    });

  var actions = element("div", { class: "actions" }, panel);
  var defaults = element("button", { type: "button", id: "set-defaults", text: "Defaults" }, actions);
  var close = element("button", { type: "button", id: "set-close", text: "Close" }, actions);

  // The controls as the page's settings are now.
  function show() {
    var c = Tevrin.value("color") || "green";
    var named = colours.filter(function (n) { return n[0] === c; })[0];
    colour.value = named ? named[0] : "";
    if (named || /^#[0-9a-fA-F]{6}$/.test(c)) own.value = typed.value = named ? named[2] : c.toLowerCase();
    sliders.forEach(function (s) {
      var text = Tevrin.value(s.name);
      var v = text === "auto" ? sizeAuto : Number(text);
      slid[s.name].input.value = String(v);
      slid[s.name].shown.textContent = s.says(v);
      slid[s.name].input.setAttribute("aria-valuetext", s.says(v));
    });
    charset.value = Tevrin.value("charset");
    Object.keys(fields).forEach(function (name) { fields[name].value = Tevrin.value(name) || ""; });
  }

  defaults.addEventListener("click", function () {
    Tevrin.reset().then(function () {
      Object.keys(lines).forEach(function (name) { lines[name].textContent = ""; });
      show();
    });
  });

  var opener = null;
  function open(from) {
    if (!panel.hidden || !Tevrin.running) return;
    opener = from;
    show();
    panel.hidden = false;
    button.setAttribute("aria-expanded", "true");
    colour.focus();
  }
  function shut() {
    if (panel.hidden) return;
    // The focus leaves the panel's control before it hides, to what opened
    // it; blurring the body instead, WebKit takes the focus from the page.
    if (opener) opener.focus();
    else if (panel.contains(document.activeElement)) document.activeElement.blur();
    panel.hidden = true;
    button.setAttribute("aria-expanded", "false");
  }
  button.addEventListener("click", function () {
    if (panel.hidden) open(button);
    else shut();
  });
  close.addEventListener("click", shut);

  // Keys typed in the panel are its own: the page's keys (F for full screen)
  // and S do not act there, and a double click there is no page's.
  panel.addEventListener("keydown", function (e) {
    if (e.key === "Escape") {
      e.preventDefault();
      shut();
    }
    e.stopPropagation();
  });
  panel.addEventListener("dblclick", function (e) { e.stopPropagation(); });
  document.addEventListener("keydown", function (e) {
    if ((e.key === "s" || e.key === "S") && !e.ctrlKey && !e.altKey && !e.metaKey) {
      open(null);
    } else if (e.key === "Escape") {
      shut();
    }
  });

  // The button shows while the pointer moves, and goes with it after two
  // seconds, as the saver's pointer does. A move of nothing is a browser's
  // own, made as the page is laid out under a pointer at rest.
  var still;
  document.addEventListener("mousemove", function (e) {
    if (!e.movementX && !e.movementY) return;
    button.classList.add("shown");
    clearTimeout(still);
    still = setTimeout(function () { button.classList.remove("shown"); }, 2000);
  });
})();
