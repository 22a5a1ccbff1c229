#pragma once
// The OpenGL entry points: 3.3 core as Mesa's and the drivers' libGL export
// them, or OpenGL ES 3.0 (WebGL 2) in the browser build, whose shaders are
// the same bodies in the Es300 dialect (platform/desktop/Shaders.h).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
