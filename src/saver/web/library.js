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
  // follow the one before's, and one triangle over the canvas shows it, a
  // texel to each pixel. (A 2D canvas is copied whole each time it is drawn
  // into again; a rectangle sent from within the whole picture sends every
  // row's full width.) 0 on success, -1 when the context is lost with the
  // texture.
  tevrin_canvas_put: function (data, width, height, rects, count) {
    var gl = Module.tevrinGl ||
             Module.canvas.getContext("webgl2", { alpha: false, antialias: false, depth: false,
                                                  stencil: false, preserveDrawingBuffer: false });
    if (!gl || gl.isContextLost()) {
      Module.tevrinGl = null; // made again, with all it holds, once it is back
      return -1;
    }
    if (!Module.tevrinGl) {
      var shader = function (type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, "#version 300 es\nprecision highp float;\n" + source);
        gl.compileShader(s);
        return s;
      };
      var program = gl.createProgram();
      // One triangle that covers the canvas.
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        "void main() { vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);" +
        " gl_Position = vec4(p, 0.0, 1.0); }"));
      // Row 0 of the pixels is the top of the canvas, where the GL's is at its bottom.
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        "uniform highp sampler2D pixels; uniform int height; out vec4 colour;" +
        " void main() { colour = texelFetch(pixels, ivec2(int(gl_FragCoord.x)," +
        " height - 1 - int(gl_FragCoord.y)), 0); }"));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
        console.error("The canvas's program: " + gl.getProgramInfoLog(program));
        return -1;
      }
      gl.useProgram(program);
      Module.tevrinHeight = gl.getUniformLocation(program, "height");
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      Module.tevrinGl = gl;
      Module.tevrinTextureWidth = 0;
    }
    if (Module.tevrinTextureWidth !== width || Module.tevrinTextureHeight !== height) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      Module.tevrinTextureWidth = width;
      Module.tevrinTextureHeight = height;
    }
    for (var i = 0; i < count; i++) {
      var at = (rects >> 2) + 4 * i;
      var w = HEAP32[at + 2], h = HEAP32[at + 3];
      gl.texSubImage2D(gl.TEXTURE_2D, 0, HEAP32[at], HEAP32[at + 1], w, h, gl.RGBA,
                       gl.UNSIGNED_BYTE, HEAPU8.subarray(data, data + w * h * 4));
      data += w * h * 4;
    }
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.uniform1i(Module.tevrinHeight, height);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    return 0;
  },
  tevrin_page_hidden: function () {
    return document.hidden ? 1 : 0;
  },
});
