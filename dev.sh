#!/usr/bin/env bash
# One entry point for building, testing and running the project.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libbullet-dev librecast-dev libenet-dev libsqlite3-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcli11-dev
  libsdl2-dev libimgui-dev libstb-dev libcurl4-openssl-dev libcpp-httplib-dev
  clang libclang-rt-14-dev clang-format
  libopus-dev libfribidi-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  libhiredis-dev redis-server libwebsockets-dev
  python3
)
# The browser build and its tests: the toolchain, the tools that unpack and
# generate the libraries' sources, and the browser.
WEB_PACKAGES=(
  emscripten node-acorn dpkg-dev tcl chromium
)

# DOZ_JOBS caps the parallel jobs where several builds share one machine.
cores() { echo "${DOZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

cmd_deps() {
  local missing=()
  for p in "${PACKAGES[@]}" "${WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all $((${#PACKAGES[@]} + ${#WEB_PACKAGES[@]})) packages present"
    return 0
  fi
  local SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR TYPE [extra cmake args]
configure_and_build() {
  local dir=$1 type=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" -j "$(cores)"
}

cmd_build() {
  local mode=${1:-}
  case "$mode" in
    "") configure_and_build build RelWithDebInfo ;;
    --debug) configure_and_build build-debug Debug ;;
    --asan) configure_and_build build-asan Debug -DDOZ_ASAN=ON ;;
    # What a packager builds: the shipped binaries at -O3, warnings as errors.
    --release)
      cmake -S "$ROOT" -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build build-release -j "$(cores)" --target binaries
      ;;
    *) echo "usage: ./dev.sh build [--debug|--asan|--release]" >&2; exit 2 ;;
  esac
}

cmd_test() {
  cmd_deps
  configure_and_build build RelWithDebInfo
  cd build
  ctest --output-on-failure -j "$(cores)" --timeout 600
}

cmd_bench() {
  cmd_build
  if [ $# -gt 0 ]; then
    ./build/bin/dozivaduv-bench --benchmark_filter="$1"
  else
    ./build/bin/dozivaduv-bench
  fi
}

# The game in a window; on a machine without a display, the headless bot
# match instead (when this build has it).
cmd_play() {
  cmd_deps
  cmd_build
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/dozivaduv ]; then
    # Without arguments: the menu (Practice there plays with bots).
    exec ./build/bin/dozivaduv "$@"
  fi
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "play: no display here (DISPLAY and WAYLAND_DISPLAY are unset)."
  else
    echo "play: this build has no desktop game (build/bin/dozivaduv is missing)."
  fi
  if [ -x build/bin/dozivaduv-sim ]; then
    echo "play: running a headless bot match with dozivaduv-sim instead."
    exec ./build/bin/dozivaduv-sim "$@"
  fi
  echo "play: dozivaduv-sim is not part of this build yet; nothing to run headless."
  exit 0
}

# Every tracked C++ source must match the root .clang-format.
cmd_format_check() {
  git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror
}

# N seeded bot matches with churn in the sanitizer build; any crash, sanitizer
# report or disagreement between the clients fails it.
cmd_soak() {
  local n=${1:-20}
  cmd_build --asan
  local log=build-asan/soak.log
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ./build-asan/bin/dozivaduv-sim --players 6 --churn --seed 1 --matches "$n" --max-minutes 4 \
    --report build-asan/soak.json 2>"$log" || { cat "$log" >&2; echo "soak: failed (see above)" >&2; exit 1; }
  if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"; then
    cat "$log" >&2
    echo "soak: sanitizer report" >&2
    exit 1
  fi
  echo "soak: $n matches passed"
}

# A local Redis and N room service nodes sharing it, for trying the cluster by
# hand: nodes on UDP 7777.., metrics on http://127.0.0.1:9100.. /metrics, logs
# and the generated secret in build/cluster. Ctrl-C stops them all.
cmd_cluster() {
  local n=${1:-3}
  case "$n" in '' | *[!0-9]* | 0) echo "usage: ./dev.sh cluster N (N >= 1)" >&2; exit 2 ;; esac
  cmd_build
  local dir=build/cluster redisPort=${DOZ_REDIS_PORT:-6390}
  mkdir -p "$dir"
  if [ ! -s "$dir/secret" ]; then
    (umask 077; head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/secret")
  fi
  local pids=()
  trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; echo "cluster: stopped"' EXIT
  trap 'exit 0' INT TERM
  redis-server --port "$redisPort" --bind 127.0.0.1 --save '' --appendonly no >"$dir/redis.log" 2>&1 &
  pids+=($!)
  # DOZ_THREADS: shards per node, each on its own port (a node's ports follow each other).
  local threads=${DOZ_THREADS:-1}
  for i in $(seq 1 "$n"); do
    ./build/bin/dozivaduv-roomd --port $((7777 + (i - 1) * threads)) --threads "$threads" \
      --redis "redis://127.0.0.1:$redisPort" --node "node-$i" \
      --cluster-secret-file "$dir/secret" --metrics "127.0.0.1:$((9099 + i))" 2>"$dir/node-$i.log" &
    pids+=($!)
  done
  echo "cluster: Redis on 127.0.0.1:$redisPort, $n node(s) of $threads shard(s) on UDP 127.0.0.1:7777..$((7776 + n * threads))," \
    "metrics on http://127.0.0.1:9100..$((9099 + n))/metrics, logs in $dir; Ctrl-C stops"
  wait
}

cmd_fuzz() {
  local name=${1:?usage: ./dev.sh fuzz NAME SECONDS} secs=${2:-60}
  CC=clang CXX=clang++ configure_and_build build-fuzz Debug -DDOZ_FUZZ=ON
  mkdir -p build-fuzz/corpus/"$name"
  ./build-fuzz/bin/fuzz-"$name" -max_total_time="$secs" build-fuzz/corpus/"$name"
}

# The distribution's source packages, from the same registry as its binary
# ones: a deb-src twin of each "deb" entry, written once.
web_sources() {
  local list=/etc/apt/sources.list.d/dozivaduv-src.sources
  if [ -f "$list" ] || grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return 0
  fi
  local SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  local tmp
  tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  elif [ -f /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp"
    list=/etc/apt/sources.list.d/dozivaduv-src.list
  fi
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "web: no Debian entry in the apt sources to take the source packages from" >&2
    exit 1
  fi
  echo "web: adding the source packages' entry $list"
  $SUDO install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  $SUDO apt-get update -q
}

# The browser client: the wasm libraries from the distribution's sources
# (once, kept in build-web/prefix or $DOZ_WEB_LIBS/prefix), then the game
# into build-web/game/bin.
# Without --build, the room node then serves it (UDP 7777, WebSocket 7778,
# the page on http port 8080) until Ctrl-C.
cmd_web() {
  local serveIt=1
  case "${1:-}" in
    "") ;;
    --build) serveIt=0 ;;
    *) echo "usage: ./dev.sh web [--build]" >&2; exit 2 ;;
  esac
  cmd_deps
  web_sources
  export NODE_PATH=/usr/share/nodejs
  local t0=$SECONDS
  # DOZ_WEB_LIBS: where the wasm libraries are built and kept (a cache that
  # outlives the clone, as CI's; the prefix is not relocatable).
  local libs=${DOZ_WEB_LIBS:-$ROOT/build-web}
  tools/web/build-libs.sh "$libs" "$(cores)"
  cmake -S "$ROOT" -B build-web/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/WebToolchain.cmake" -DDOZ_WEB_PREFIX="$libs/prefix" >/dev/null
  cmake --build build-web/game -j "$(cores)"
  # The browser tests' driver (tests/web/package-lock.json).
  if [ ! -d tests/web/node_modules/puppeteer-core ]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  fi
  echo "web: client built in build-web/game/bin ($((SECONDS - t0)) s)"
  [ "$serveIt" = 1 ] || return 0
  cmd_build
  local lan
  lan=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "web: open http://${lan:-THIS-MACHINE}:8080/ on a phone on the same network (here: http://127.0.0.1:8080/)"
  exec ./build/bin/dozivaduv-roomd --bind 0.0.0.0 --port 7777 --ws-port 7778 --web-root build-web/game/bin \
    --web-port 8080
}

sub=${1:-}
shift || true
case "$sub" in
  deps) cmd_deps ;;
  build) cmd_build "$@" ;;
  test) cmd_test ;;
  bench) cmd_bench "$@" ;;
  play) cmd_play "$@" ;;
  fuzz) cmd_fuzz "$@" ;;
  soak) cmd_soak "$@" ;;
  cluster) cmd_cluster "$@" ;;
  format-check) cmd_format_check ;;
  web) cmd_web "$@" ;;
  *) echo "usage: ./dev.sh deps|build [--debug|--asan|--release]|test|bench [FILTER]|play|fuzz NAME SECONDS|soak N|cluster N|format-check|web [--build]" >&2; exit 2 ;;
esac
