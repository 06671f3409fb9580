// SPDX-License-Identifier: Zlib
// SDL's audio calls these helpers of emscripten's by name, which emscripten
// leaves out unless something asks for them.
mergeInto(LibraryManager.library, {
  tevrin_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  tevrin_sdl_helpers: function () {},
});
