# Shared steps of scripts/run and scripts/screenshots; source it, then call the functions.
# Sourcing it puts the repository's root on PYTHONPATH, so that `python3 -m demo.NAME` runs
# the demo's modules from anywhere.
#   demo_start_world LOG   starts the demo feed and Daytime servers (stopped on exit);
#                          sets NEWS_PORT and TIME_PORT
#   demo_build BUILD_DIR [PLATFORM]
#                          builds the ticker for those servers in BUILD_DIR, for PLATFORM:
#                          qt (Linux, the default) or win32 (Windows, cross-built with
#                          mingw-w64); sets TICKER_EXE, the program (the .exe for win32)

demo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo_world_pid=
export PYTHONPATH=$demo_root${PYTHONPATH:+:$PYTHONPATH}
export PYTHONDONTWRITEBYTECODE=1

demo_stop_world() {
  if [ -n "$demo_world_pid" ] && kill -0 "$demo_world_pid" 2>/dev/null; then
    kill -TERM "$demo_world_pid" 2>/dev/null || true
    wait "$demo_world_pid" 2>/dev/null || true
  fi
  demo_world_pid=
}

demo_start_world() {
  local log=$1 ports
  ports=$(mktemp "${TMPDIR:-/tmp}/vornic-demo-ports.XXXXXX")
  rm -f "$ports"
  trap demo_stop_world EXIT
  trap 'demo_stop_world; exit 130' INT
  trap 'demo_stop_world; exit 143' TERM
  if [ "$log" = - ]; then
    python3 -m demo.world "$ports" &
  else
    python3 -m demo.world "$ports" 2>"$log" &
  fi
  demo_world_pid=$!
  local tries=0
  until [ -s "$ports" ]; do
    if ! kill -0 "$demo_world_pid" 2>/dev/null || [ $tries -ge 100 ]; then
      echo "The demo servers did not start${log:+ (see $log)}." >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  # shellcheck disable=SC1090
  . "$ports"
  rm -f "$ports"
}

demo_build() {
  local build=$1 platform=${2:-qt} cross=() suffix=
  case $platform in
    qt) ;;
    win32)
      cross=(-DCMAKE_TOOLCHAIN_FILE="$demo_root/cmake/mingw-w64.cmake")
      suffix=.exe
      ;;
    *) echo "demo_build: the platform is qt or win32, not '$platform'" >&2; exit 2 ;;
  esac
  # The ports are compiled in: only app/main.cpp is rebuilt when they change.
  mkdir -p "$build"
  cmake -S "$demo_root" -B "$build" "${cross[@]}" -DTICKER_PLATFORM="$platform" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTICKER_BUILD_TESTS=OFF -DTICKER_BUILD_BENCH=OFF \
    -DTICKER_NEWS_HOST="127.0.0.1:$NEWS_PORT" \
    -DTICKER_TIME_HOST=127.0.0.1 -DTICKER_TIME_PORT="$TIME_PORT" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
  cmake --build "$build" -j2 --target vornic-ticker
  TICKER_EXE=$build/vornic-ticker$suffix
}
