#pragma once
// The OpenGL entry points: 3.3 core as Mesa's and the drivers' libGL export
// them, or OpenGL ES 3.0 (WebGL 2) in the browser build. The shaders are
// written once, in GLSL 3.30 that is also GLSL ES 3.00; their "#version" line
// is replaced by this build's prelude when they are compiled.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
inline constexpr const char* kGlslPrelude = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
inline constexpr const char* kGlslPrelude = "#version 330 core\n";
#endif
