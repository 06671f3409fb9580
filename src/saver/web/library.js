// SPDX-License-Identifier: Zlib
// The saver's side of the page (src/saver/web/window.cpp): the canvas's size
// in pixels, the pixels shown where they changed, and whether the page can be
// seen.
mergeInto(LibraryManager.library, {
  tevrin_canvas_width: function () {
    return Module.canvas.width;
  },
  tevrin_canvas_height: function () {
    return Module.canvas.height;
  },
  // What a tick changed is drawn over the same rectangles of the canvas, a
  // texel to each pixel, and the rest of the canvas keeps what it had. The
  // rectangles' pixels come packed in `data`, each one's rows after the one
  // before's; they go into a texture as they lie, a row of the texture after
  // another, in one upload, and each pixel of a rectangle finds its texel from
  // where its rectangle starts there. (One upload a frame: Firefox and WebKit
  // copy each upload whole into llvmpipe on the page's own thread, and a
  // hundred a frame at 2560 x 1440 took more than a tick. A 2D canvas is
  // copied whole each time it is drawn into again; drawing the whole canvas
  // each time costs a software GPU more than all the rest.) 0 on success, -1
  // when the context is lost, or there is none.
  tevrin_canvas_put: function (data, width, height, rects, count) {
    var gl = Module.tevrinGl ||
             Module.canvas.getContext("webgl2", { alpha: false, antialias: false, depth: false,
                                                  stencil: false, preserveDrawingBuffer: true });
    if (!gl || gl.isContextLost()) {
      Module.tevrinGl = null; // made again, with all it holds, once it is back
      return -1;
    }
    if (!Module.tevrinGl) {
      var shader = function (type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, "#version 300 es\nprecision highp float;\nprecision highp int;\n" + source);
        gl.compileShader(s);
        return s;
      };
      var program = gl.createProgram();
      // Corners in pixels from the top left, and the rectangle each belongs
      // to: its left, top, width and its first pixel in the texture.
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        "uniform vec2 size; in ivec2 at; in ivec4 rect; flat out ivec4 r; void main() { r = rect;" +
        " gl_Position = vec4(float(at.x) / size.x * 2.0 - 1.0, 1.0 - float(at.y) / size.y * 2.0," +
        " 0.0, 1.0); }"));
      // Row 0 of the pixels is the top of the canvas, where the GL's is at its bottom.
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        "uniform vec2 size; uniform highp sampler2D pixels; flat in ivec4 r; out vec4 colour;" +
        " void main() { int x = int(gl_FragCoord.x), y = int(size.y) - 1 - int(gl_FragCoord.y);" +
        " int i = r.w + (y - r.y) * r.z + (x - r.x); int w = textureSize(pixels, 0).x;" +
        " colour = texelFetch(pixels, ivec2(i % w, i / w), 0); }"));
      gl.bindAttribLocation(program, 0, "at");
      gl.bindAttribLocation(program, 1, "rect");
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        console.error("The canvas's program: " + gl.getProgramInfoLog(program));
        return -1;
      }
      gl.useProgram(program);
      Module.tevrinSize = gl.getUniformLocation(program, "size");
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
      gl.vertexAttribIPointer(0, 2, gl.INT, 24, 0);
      gl.vertexAttribIPointer(1, 4, gl.INT, 24, 8);
      Module.tevrinGl = gl;
      // The texture's rows are as long as a texture's may be, up to 8192.
      Module.tevrinRow = Math.min(gl.getParameter(gl.MAX_TEXTURE_SIZE), 8192);
      Module.tevrinRows = 0;
    }
    var row = Module.tevrinRow;
    gl.viewport(0, 0, width, height);
    gl.uniform2f(Module.tevrinSize, width, height);
    // The rectangles in turns of as many pixels as the texture holds.
    var first = 0;
    while (first < count) {
      var pixels = 0, last = first;
      for (; last < count; last++) {
        var at = (rects >> 2) + 4 * last;
        var more = HEAP32[at + 2] * HEAP32[at + 3];
        if (last > first && Math.ceil((pixels + more) / row) > row) break;
        pixels += more;
      }
      var rows = Math.ceil(pixels / row);
      if (rows > Module.tevrinRows) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, row, rows, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        Module.tevrinRows = rows;
      }
      var whole = Math.floor(pixels / row);
      if (whole > 0) {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, row, whole, gl.RGBA, gl.UNSIGNED_BYTE,
                         HEAPU8.subarray(data, data + whole * row * 4));
      }
      if (pixels % row > 0) {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, whole, pixels % row, 1, gl.RGBA, gl.UNSIGNED_BYTE,
                         HEAPU8.subarray(data + whole * row * 4, data + pixels * 4));
      }
      // Two triangles a rectangle, each corner with its rectangle.
      var corners = new Int32Array((last - first) * 36), start = 0;
      for (var i = first; i < last; i++) {
        var at = (rects >> 2) + 4 * i;
        var x = HEAP32[at], y = HEAP32[at + 1], w = HEAP32[at + 2], h = HEAP32[at + 3];
        var xy = [x, y, x + w, y, x, y + h, x, y + h, x + w, y, x + w, y + h];
        for (var k = 0; k < 6; k++) {
          corners.set([xy[2 * k], xy[2 * k + 1], x, y, w, start], ((i - first) * 6 + k) * 6);
        }
        start += w * h;
      }
      gl.bufferData(gl.ARRAY_BUFFER, corners, gl.STREAM_DRAW);
      gl.drawArrays(gl.TRIANGLES, 0, (last - first) * 6);
      data += pixels * 4;
      first = last;
    }
    return 0;
  },
  // Hidden, or paused by a wallpaper host (module.js).
  tevrin_page_hidden: function () {
    return Module.pageHidden() ? 1 : 0;
  },
});
