#!/usr/bin/env bash
# Builds the operator's program for Windows with the toolchain that
# scripts/build-windows-toolchain.sh makes, and runs it under Wine on the `windows` platform
# with a virtual display of its own:
#   - the window tests that need no pseudo-terminal (app_windows_tests);
#   - the serial run: COM1 linked to a pseudo-terminal whose other end is tools/press-sim
#     (windows_link_tests: the link comes up, a hand loading runs into the auto-stop, a
#     close returns the press; press-sim's report is read);
#   - the installer (scripts/windows_installer.sh), installed silently into a fresh Wine
#     prefix, and the installed program started once to its main window and closed.
# It prints one line "Windows program: N passed, M failed" and fails when M > 0.
# Without the toolchain it says so in one line and succeeds: nothing is checked then.
#
# Needs a native build folder (build/ by default, PRESS_NATIVE_BUILD) with make-glyphs,
# make-journal and press-sim, as test.sh makes it first.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

toolchain="${PRESS_WINDOWS_TOOLCHAIN:-$HOME/.cache/press-windows-toolchain}"
native="${PRESS_NATIVE_BUILD:-$repo_root/build}"
out="$repo_root/build-windows-program"
prefix="$toolchain/prefix"

complete=1
for step in qt-install qcustomplot sqlite libpq; do
    [ -e "$toolchain/done/$step" ] || complete=0
done
if [ "$complete" -eq 0 ] || [ ! -x "$prefix/qt6/bin/qt-cmake" ]; then
    echo "Windows program: not checked (no Qt for Windows at $toolchain;" \
         "scripts/build-windows-toolchain.sh builds it in about 25 minutes on a quiet 2-core machine)"
    exit 0
fi

started=$SECONDS
wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver64
gcc_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_lib=/usr/x86_64-w64-mingw32/lib

# --- build -----------------------------------------------------------------------------------
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
"$prefix/qt6/bin/qt-cmake" -G Ninja -S "$repo_root" -B "$out" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRESS_BUILD_BENCH=OFF \
    -DPRESS_HOST_TOOLS="$native/app" \
    -DQCustomPlotQt6_DIR="$prefix/qcustomplot/lib/cmake/QCustomPlotQt6" \
    -DSQLite3_INCLUDE_DIR="$prefix/sqlite/include" -DSQLite3_LIBRARY="$prefix/sqlite/lib/libsqlite3.dll.a" \
    -DPostgreSQL_INCLUDE_DIR="$prefix/libpq/include" -DPostgreSQL_LIBRARY="$prefix/libpq/lib/libpq.a" \
    -DPostgreSQL_TYPE_INCLUDE_DIR="$prefix/libpq/include/postgresql/server" \
    -DPRESS_GOOGLETEST_SOURCE=/usr/src/googletest >"$out.configure.log" 2>&1 ||
    { tail -n 30 "$out.configure.log"; echo "Windows program: 0 passed, 1 failed (configure)"; exit 1; }
nice -n 10 cmake --build "$out" -j"$(nproc)" --target TarvikVoziz app_windows_tests windows_link_tests \
    press-program-files press-journals
built=$SECONDS

# The program folder made whole: the libraries, the plugins and the toolkit's translation.
program="$out/program"
deploy_program_folder() {
    local dir="$1"
    cp -u "$prefix"/qt6/bin/Qt6{Core,Gui,Widgets,PrintSupport}.dll "$dir/"
    mkdir -p "$dir/platforms" "$dir/styles" "$dir/imageformats" "$dir/translations"
    cp -u "$prefix"/qt6/plugins/platforms/q{windows,offscreen,direct2d}.dll "$dir/platforms/" 2>/dev/null || true
    cp -u "$prefix"/qt6/plugins/styles/*.dll "$dir/styles/" 2>/dev/null || true
    cp -u "$prefix"/qt6/plugins/imageformats/*.dll "$dir/imageformats/" 2>/dev/null || true
    cp -u /usr/share/qt6/translations/qtbase_ru.qm "$dir/translations/"
    cp -u "$prefix"/qcustomplot/bin/*.dll "$prefix"/qcustomplot/lib/*.dll "$dir/" 2>/dev/null || true
    cp -u "$prefix/sqlite/bin/sqlite3.dll" "$prefix/libpq/lib/libpq.dll" "$dir/" 2>/dev/null ||
        cp -u "$prefix/sqlite/bin/sqlite3.dll" "$prefix/libpq/bin/libpq.dll" "$dir/"
    cp -u "$gcc_runtime"/{libstdc++-6,libgcc_s_seh-1}.dll "$mingw_lib/libwinpthread-1.dll" "$dir/"
}
deploy_program_folder "$program"
# The tests run from their build folder, with the same libraries beside them.
deploy_program_folder "$out/tests/app"
cp -u "$prefix"/qt6/bin/Qt6Test.dll "$out/tests/app/"

# --- Wine and a virtual display ----------------------------------------------------------------
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
display=":$((60 + $$ % 200))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sim_pid=""
cleanup() {
    "$wine_server" -k 2>/dev/null || true
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
export QT_QPA_PLATFORM=windows
# Wine keeps the host's QT_* variables from Windows programs and hands them the WINE-prefixed
# ones without the prefix: without this the tests' toolkit would run offscreen.
export WINEQT_QPA_PLATFORM=windows
(cd "$work" && timeout 300 "$wine_loader" wineboot -i) >/dev/null 2>&1 || true
"$wine_server" -w 2>/dev/null || true

passed=0
failed=0
# count <log>: adds the log's gtest totals; a run without a result is one failure.
count() {
    local log="$1" p f
    sed -i 's/\r$//' "$log"
    p="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)"
    f="$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)"
    if [ -z "$p" ] && [ -z "$f" ]; then
        echo "  no result in $log:"; tail -n 20 "$log"
        failed=$((failed + 1))
        return
    fi
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    grep -E '^\[  FAILED  \] [A-Za-z]' "$log" || true
}

# --- the window tests ----------------------------------------------------------------------------
log="$out/app_windows_tests-wine.log"
(cd "$out/tests/app" && timeout 600 "$wine_loader" ./app_windows_tests.exe --gtest_color=no) >"$log" 2>&1 || true
count "$log"

# The drive modes press-sim reports receiving after line <from> of its report, one a line, in
# its hexadecimal (11 start, 22 return, 00 stop).
drive_modes_after() {
    tail -n +"$(($1 + 1))" "$report" | tr -d '\r' |
        awk '$1 == "<-" && $2 ~ /^t=/ && NF == 15 && $3 == "70" { print $4 }'
}

# termination_run <what> <session|console>: the link test program loads the press by hand and
# writes a mark; then the Wine session is ended (wineboot sends WM_QUERYENDSESSION and
# WM_ENDSESSION to the program's windows and ends the process once they are answered) or the
# program's console gets Ctrl+C (Wine turns SIGINT into the console's CTRL_C_EVENT).
# Passed when the press was started and its last drive command before the program ended was the
# return, and the program ended by itself within the close's limit.
termination_run() {
    local what="$1" how="$2" mark="$work/termination-$2.mark" log="$out/windows_termination_$2-wine.log"
    local runner child lines ended=0 modes
    rm -f "$mark"
    (cd "$out/tests/app" && exec env PRESS_SIM_REPORT="$report" PRESS_TERMINATION_MARK="$mark" \
        timeout 180 "$wine_loader" ./windows_link_tests.exe --gtest_color=no \
        --gtest_filter='WindowsTerminationTest.*') >"$log" 2>&1 &
    runner=$!
    for _ in $(seq 600); do [ -e "$mark" ] && break; kill -0 "$runner" 2>/dev/null || break; sleep 0.1; done
    if [ ! -e "$mark" ]; then
        wait "$runner" 2>/dev/null || true
        echo "  $what: the press was not loaded ($log):"; tr -d '\r' <"$log" | tail -n 15
        failed=$((failed + 1))
        return
    fi
    # The session's end goes to the windows Wine shows: the toolkit must be on its display.
    local shown=1
    if [ "$how" = session ] && ! tr -d '\r' <"$log" | grep -q 'on the windows platform'; then shown=0; fi
    lines="$(wc -l <"$report")"
    sleep 1  # loading goes on for a moment
    if [ "$how" = session ]; then
        (cd "$work" && timeout 60 "$wine_loader" wineboot --end-session) >>"$log" 2>&1 || true
    else
        # The Windows process is the loader's own process, the child of timeout.
        child="$(pgrep -P "$runner" | head -n 1 || true)"
        if [ -n "$child" ]; then kill -INT "$child" 2>/dev/null || true; fi
    fi
    # The system ends the process with a kill: bash's word on that is left out.
    {
        for _ in $(seq $((10 * 20))); do kill -0 "$runner" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
        wait "$runner" || true
    } 2>/dev/null
    modes="$(drive_modes_after "$lines" | uniq | tr '\n' ' ')"
    if [ "$shown" -eq 1 ] && [ "$ended" -eq 1 ] && [ "$(drive_modes_after "$lines" | tail -n 1)" = 22 ] &&
        ! grep -q '^\[  FAILED  \]' "$log"; then
        echo "  $what: the press was returned and the program ended (drive modes after loading, hex: $modes)"
        passed=$((passed + 1))
    else
        echo "  $what: FAILED (on Wine's display: $shown; ended: $ended; drive modes after loading: $modes; $log):"
        tr -d '\r' <"$log" | tail -n 15
        failed=$((failed + 1))
    fi
}

# --- the serial run against press-sim --------------------------------------------------------------
report="$work/press-sim.report"
mkfifo "$work/sim-input"
"$native/program/press-sim" --verbose <"$work/sim-input" >"$report" 2>&1 &
sim_pid=$!
exec 7>"$work/sim-input"  # press-sim's commands stay open until the end
for _ in $(seq 50); do grep -q '/dev/pts/' "$report" && break; sleep 0.1; done
pty="$(grep -o '/dev/pts/[0-9]*' "$report" | head -n 1 || true)"
if [ -z "$pty" ]; then
    echo "  press-sim did not start"; failed=$((failed + 1))
else
    # Wine's mount manager rewrites dosdevices/com1 when the wineserver starts: the registry
    # names the device, then the link is made with the server down.
    "$wine_loader" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f >/dev/null 2>&1 || true
    "$wine_server" -w 2>/dev/null || true
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/com1"
    log="$out/windows_link_tests-wine.log"
    (cd "$out/tests/app" && PRESS_SIM_REPORT="$report" timeout 300 "$wine_loader" ./windows_link_tests.exe \
        --gtest_color=no) >"$log" 2>&1 || true
    count "$log"
    termination_run "the end of the Wine session" session
    termination_run "the console's Ctrl+C" console
    echo "  press-sim received $(grep -c '^<- t=' "$report" || true) requests; its report: $out/press-sim.report"
    cp "$report" "$out/press-sim.report"
fi
exec 7>&-

# --- the installer -------------------------------------------------------------------------------
if bash "$repo_root/scripts/windows_installer.sh" "$out" >"$out/installer.log" 2>&1; then
    installer="$(ls "$out"/TarvikVoziz-*-setup.exe | head -n 1)"
    "$wine_server" -k 2>/dev/null || true
    export WINEPREFIX="$work/install-prefix"
    (cd "$work" && timeout 300 "$wine_loader" wineboot -i) >/dev/null 2>&1 || true
    (cd "$work" && timeout 300 "$wine_loader" "$installer" /S) >>"$out/installer.log" 2>&1 || true
    "$wine_server" -w 2>/dev/null || true
    installed="$WINEPREFIX/drive_c/TarvikVoziz"
    if [ -e "$installed/TarvikVoziz.exe" ] && [ -e "$installed/DB10180/krotest.db" ]; then
        # Started once: its main window shows, then it is asked to close.
        (cd "$installed" && timeout 120 "$wine_loader" ./TarvikVoziz.exe) >"$out/installed-run.log" 2>&1 &
        run_pid=$!
        shown=0
        for _ in $(seq 120); do
            if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q 'Tarvik Voziz'; then shown=1; break; fi
            sleep 0.5
        done
        [ "$shown" -eq 1 ] && sleep 3 && import -display "$display" -window root "$out/installed-window.png" 2>/dev/null || true
        "$wine_loader" taskkill /im TarvikVoziz.exe >/dev/null 2>&1 || true
        for _ in $(seq 20); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.5; done
        "$wine_server" -k 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
        if [ "$shown" -eq 1 ]; then
            echo "  installed silently and started to its main window ($out/installed-window.png)"
            passed=$((passed + 1))
        else
            echo "  the installed program showed no main window ($out/installed-run.log)"
            failed=$((failed + 1))
        fi
    else
        echo "  the installer did not install the program ($out/installer.log)"
        failed=$((failed + 1))
    fi
else
    echo "  the installer was not made ($out/installer.log)"; tail -n 20 "$out/installer.log"
    failed=$((failed + 1))
fi

echo "Windows program: build $((built - started)) s, Wine runs $((SECONDS - built)) s."
echo "Windows program: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
