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
  // The pixels live in a texture of the canvas's size: what a tick changed is
  // sent into it, rectangle by rectangle from `data`, where each one's pixels
  // follow the one before's, and drawn over the same rectangles of the
  // canvas, a texel to each pixel, in one draw; the rest of the canvas keeps
  // what it had. (A 2D canvas is copied whole each time it is drawn into
  // again; a rectangle sent from within the whole picture sends every row's
  // full width; drawing the whole canvas each time costs a software GPU more
  // than all the rest.) 0 on success, -1 when the context is lost with the
  // texture.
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
        gl.shaderSource(s, "#version 300 es\nprecision highp float;\nuniform vec2 size;\n" + source);
        gl.compileShader(s);
        return s;
      };
      var program = gl.createProgram();
      // Corners in pixels from the top left.
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        "in vec2 at; void main() {" +
        " gl_Position = vec4(at.x / size.x * 2.0 - 1.0, 1.0 - at.y / size.y * 2.0, 0.0, 1.0); }"));
      // Row 0 of the pixels is the top of the canvas, where the GL's is at its bottom.
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        "uniform highp sampler2D pixels; out vec4 colour;" +
        " void main() { colour = texelFetch(pixels, ivec2(int(gl_FragCoord.x)," +
        " int(size.y) - 1 - int(gl_FragCoord.y)), 0); }"));
      gl.bindAttribLocation(program, 0, "at");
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
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      Module.tevrinGl = gl;
      Module.tevrinTextureWidth = 0;
    }
    if (Module.tevrinTextureWidth !== width || Module.tevrinTextureHeight !== height) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      Module.tevrinTextureWidth = width;
      Module.tevrinTextureHeight = height;
    }
    // Two triangles a rectangle.
    var corners = new Float32Array(count * 12);
    for (var i = 0; i < count; i++) {
      var at = (rects >> 2) + 4 * i;
      var x = HEAP32[at], y = HEAP32[at + 1], w = HEAP32[at + 2], h = HEAP32[at + 3];
      gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE,
                       HEAPU8.subarray(data, data + w * h * 4));
      data += w * h * 4;
      corners.set([x, y, x + w, y, x, y + h, x, y + h, x + w, y, x + w, y + h], i * 12);
    }
    gl.bufferData(gl.ARRAY_BUFFER, corners, gl.STREAM_DRAW);
    gl.viewport(0, 0, width, height);
    gl.uniform2f(Module.tevrinSize, width, height);
    gl.drawArrays(gl.TRIANGLES, 0, count * 6);
    return 0;
  },
  // Hidden, or paused by a wallpaper host (module.js).
  tevrin_page_hidden: function () {
    return Module.pageHidden() ? 1 : 0;
  },
});
