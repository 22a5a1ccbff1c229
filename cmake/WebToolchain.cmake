# The browser build: Debian's emscripten, and the wasm libraries that
# tools/web/build-libs.sh built from the distribution's source packages into
# DOZ_WEB_PREFIX. Header-only libraries come from that prefix too (linked
# there from the system's include folders): the system's own include folder
# would shadow the wasm C library.
#   cmake -S . -B build-web/game -DCMAKE_TOOLCHAIN_FILE=cmake/WebToolchain.cmake -DDOZ_WEB_PREFIX=build-web/prefix
if(NOT DOZ_WEB_PREFIX)
  set(DOZ_WEB_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-web/prefix")
endif()
get_filename_component(DOZ_WEB_PREFIX "${DOZ_WEB_PREFIX}" ABSOLUTE)
set(DOZ_WEB_PREFIX "${DOZ_WEB_PREFIX}" CACHE PATH "the wasm libraries' prefix" FORCE)

include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH "${DOZ_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${DOZ_WEB_PREFIX}")
# pkg-config sees the prefix's .pc files only, never the machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${DOZ_WEB_PREFIX}/lib/pkgconfig:${DOZ_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The optimizer of this emscripten needs Debian's node-acorn.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
# <coroutine> and std::bit_cast where this emscripten's libc++ lacks them (clang 14 then warns that
# the experimental coroutine types it finds are going away).
set(CMAKE_CXX_FLAGS_INIT "-isystem ${CMAKE_CURRENT_LIST_DIR}/../platform/web/compat")
# The engine's routines hand over between coroutines by tail calls.
string(APPEND CMAKE_CXX_FLAGS_INIT " -mtail-call -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mtail-call")
