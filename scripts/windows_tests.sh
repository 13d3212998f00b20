#!/usr/bin/env bash
# Builds the station logic and its test program for 64-bit Windows with MinGW-w64 and runs
# the test program under Wine, in a Wine prefix of its own that is removed afterwards.
# A test that fails, or a run that does not end, fails this script.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows_build="$repo_root/build-windows"
wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver64

started=$SECONDS
cmake -S "$repo_root" -B "$windows_build" \
      -DCMAKE_TOOLCHAIN_FILE="$repo_root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$windows_build" --target station_tests -j"$(nproc)"
built=$SECONDS

wine_home="$(mktemp -d)"
export WINEPREFIX="$wine_home/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers in a fresh prefix, and no windows: the tests are a console program.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    "$wine_server" -k 2>/dev/null || true
    rm -rf "$wine_home"
}
trap cleanup EXIT

log="$windows_build/station_tests-wine.log"
status=0
(cd "$wine_home" && timeout 600 "$wine_loader" "$windows_build/tests/station_tests.exe" --gtest_color=no) \
    >"$log" 2>&1 || status=$?
"$wine_server" -w 2>/dev/null || true
sed -i 's/\r$//' "$log"  # the console writes Windows line ends
finished=$SECONDS

# The failures and skips with their reasons, then the totals.
grep -E -A1 ': Skipped$' "$log" | grep -v '^--$' || true
grep -E '^\[  FAILED  \]|^\[==========\] .* ran|^\[  PASSED  \]|^\[  SKIPPED \] [0-9]' "$log" || true
echo "Windows: build $((built - started)) s, Wine run $((finished - built)) s (prefix included)," \
     "$((finished - started)) s in all."
if [ "$status" -ne 0 ]; then
    echo "The station tests failed under Wine (exit status $status); the whole output is in $log." >&2
    tail -n 50 "$log" >&2
    exit "$status"
fi
if ! grep -q '^\[  PASSED  \]' "$log"; then
    echo "The station tests under Wine reported no result; the whole output is in $log." >&2
    exit 1
fi
