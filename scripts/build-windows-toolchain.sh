#!/usr/bin/env bash
# Builds the libraries the Windows program needs, from Debian's own source packages, with
# Debian's MinGW-w64 compiler: Qt base (Core, Gui, Widgets, PrintSupport, Test, the windows,
# direct2d and offscreen platform plugins), QCustomPlot, SQLite and libpq. Everything goes
# into a folder outside the repository:
#
#     ${PRESS_WINDOWS_TOOLCHAIN:-$HOME/.cache/press-windows-toolchain}
#       sources/   the downloaded source packages (kept, about 85 MB)
#       work/      unpacked sources and build trees (about 1.6 GB; --clean removes them)
#       prefix/    what the Windows program is built against (about 100 MB):
#                  qt6/ (with bin/qt-cmake), qcustomplot/, sqlite/, libpq/
#       done/      one mark per finished step
#       build.log  the whole output of every step
#
# For another folder set PRESS_WINDOWS_TOOLCHAIN before building (qt-cmake records the cross
# file's absolute path, so a toolchain moved afterwards is untried). A finished step is reused (its mark in done/); an interrupted one
# picks up where it stopped (ninja and make keep their build trees), so running the script
# again after a stop only does what is left. It needs root (or sudo) only to install Debian
# packages that are missing; the source packages are fetched through a private apt list
# inside the toolchain folder, so the system's apt sources stay as they are.
#
#     scripts/build-windows-toolchain.sh            build what is missing
#     scripts/build-windows-toolchain.sh --clean    afterwards remove work/ (sources and trees)
#     scripts/build-windows-toolchain.sh --only sqlite --only libpq    just those steps
# (steps: sources qt-unpack qt-configure qt-build qt-install qcustomplot sqlite libpq)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

root="${PRESS_WINDOWS_TOOLCHAIN:-$HOME/.cache/press-windows-toolchain}"
sources="$root/sources"
work="$root/work"
prefix="$root/prefix"
done_dir="$root/done"
log="$root/build.log"
jobs="${PRESS_WINDOWS_JOBS:-$(nproc)}"
clean_after=0
only=()
while [ $# -gt 0 ]; do
    case "$1" in
        --clean) clean_after=1 ;;
        --only) shift; only+=("$1") ;;
        *) echo "usage: $0 [--clean] [--only STEP]..." >&2; exit 2 ;;
    esac
    shift
done

mkdir -p "$sources" "$work" "$prefix" "$done_dir"
: >>"$log"

toolchain_packages=(g++-mingw-w64-x86-64-posix wine64 qt6-base-dev qt6-base-dev-tools
                    qt6-translations-l10n cmake ninja-build perl tcl bzip2 xz-utils dpkg-dev nsis)
install_missing_packages "${toolchain_packages[@]}"

# The Windows Qt must be the very version of the host Qt: its moc, rcc and uic are used.
qt_version="$(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
mingw=x86_64-w64-mingw32
started_all=$SECONDS
summary=()

# step <name> <function>: runs the function unless its mark exists, timing it.
step() {
    local name="$1" fn="$2"
    if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$name"; then
        return 0
    fi
    if [ -e "$done_dir/$name" ]; then
        summary+=("$(printf '%-22s reused (built %s)' "$name" "$(cat "$done_dir/$name")")")
        return 0
    fi
    echo "== $name: started $(date -u +%H:%M:%S) (output in $log)"
    echo "== $name: started $(date -u)" >>"$log"
    local t0=$SECONDS cpu0 cpu1
    children_cpu >"$root/.cpu0"; cpu0="$(cat "$root/.cpu0")"
    # In the background so that a failing command inside the step stops it (errexit does
    # not hold in a function called as a condition).
    "$fn" >>"$log" 2>&1 &
    if ! wait $!; then
        echo "== $name FAILED after $((SECONDS - t0)) s; the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    local wall=$((SECONDS - t0)) cpu
    children_cpu >"$root/.cpu1"; cpu1="$(cat "$root/.cpu1")"
    cpu=$((cpu1 - cpu0))
    local line
    line="$(printf '%dm%02ds wall, %dm%02ds CPU, on %s' $((wall / 60)) $((wall % 60)) \
            $((cpu / 60)) $((cpu % 60)) "$(date -u +%F)")"
    echo "$line" >"$done_dir/$name"
    summary+=("$(printf '%-22s built now: %s' "$name" "$line")")
    echo "== $name: done, $line"
}

# CPU seconds (user + system) used so far by this script's finished children. `times` runs
# in this shell (a subshell would count only its own children).
children_cpu() {
    times >"$root/.times"
    tail -n 1 "$root/.times" | sed 's/[ms]/ /g; s/\.[0-9]*//g' | awk '{print $1 * 60 + $2 + $3 * 60 + $4}'
}

# --- sources ----------------------------------------------------------------------------------
# A private apt list with deb-src lines for the same archive and suites as the system's own.
fetch_sources() {
    local apt="$root/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    local list="$apt/sources.list"
    : >"$list"
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$f" ] || continue
        grep -E '^deb ' "$f" | grep -E 'debian\.org|debian/' | sed 's/^deb /deb-src /' >>"$list" || true
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -r "$f" ] || continue
        # deb822 stanzas: a deb-src line per suite, for the URIs, suites and components given.
        awk '
            /^Types:/ { types = $0 } /^URIs:/ { uris = $2 } /^Components:/ { $1 = ""; comps = $0 }
            /^Signed-By:/ { signed = $2 }
            /^Suites:/ { $1 = ""; suites = $0 }
            /^$/ { flush() } END { flush() }
            function flush(  n, s, i) {
                if (types ~ /deb/ && uris ~ /debian/) {
                    n = split(suites, s, " ")
                    for (i = 1; i <= n; i++)
                        printf "deb-src [signed-by=%s] %s %s%s\n", signed, uris, s[i], comps
                }
                types = uris = comps = suites = signed = ""
            }' "$f" >>"$list"
    done
    sed -i 's/\[signed-by=\] //' "$list"
    cat "$list"
    local opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=/dev/null"
                -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/cache/archives"
                -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" update
    # Each package from the newest suite that delivers it: a point-release upload can be
    # listed in the security suite before its files reach the mirror.
    local pkg suite
    for pkg in "qt6-base=$qt_version" qcustomplot sqlite3 postgresql-15; do
        if ls "$sources/${pkg%%=*}"_*.dsc >/dev/null 2>&1; then
            continue
        fi
        for suite in "" /bookworm; do
            if (cd "$sources" && apt-get "${opts[@]}" source --download-only "$pkg$suite"); then
                break
            fi
            rm -f "$sources/${pkg%%=*}"_*
        done
        ls "$sources/${pkg%%=*}"_*.dsc
    done
    ls -l "$sources"
}

# --- Qt base ----------------------------------------------------------------------------------
qt_source_dir() { echo "$work/qtbase-everywhere-src-${qt_version%%+*}"; }

unpack_qt() {
    rm -rf "$(qt_source_dir)"
    tar -xJf "$sources"/qt6-base_*.orig.tar.xz -C "$work"
    # Patches the build needs, each explained in its own header.
    local p
    for p in "$repo_root"/scripts/windows-patches/qtbase-*.patch; do
        [ -e "$p" ] || continue
        echo "applying $(basename "$p")"
        patch -d "$(qt_source_dir)" -p1 --forward <"$p"
    done
}

write_cross_file() {
    cat >"$root/mingw-w64-x86_64.cmake" <<EOF
# Written by scripts/build-windows-toolchain.sh: Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER   $mingw-gcc-posix)
set(CMAKE_CXX_COMPILER $mingw-g++-posix)
set(CMAKE_RC_COMPILER  $mingw-windres)
set(CMAKE_AR           /usr/bin/$mingw-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/$mingw-ranlib CACHE FILEPATH "")
get_filename_component(_press_toolchain_root "\${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/$mingw "\${_press_toolchain_root}/prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# OpenGL is left out by its input (-DINPUT_opengl=no), which also turns the dynamic OpenGL
# loader off; Direct2D stays on, so the DirectWrite font engine is complete for PrintSupport
# and the windows plugin. Debian's tarball has no wintab (so no tablet events). Network, SQL,
# D-Bus, XML and Concurrent are not used by the program. Third-party libraries come from Qt's
# own bundled copies: there are no system ones for Windows.
configure_qt() {
    write_cross_file
    rm -rf "$work/build-qtbase"
    cmake -G Ninja -S "$(qt_source_dir)" -B "$work/build-qtbase" \
        -DCMAKE_TOOLCHAIN_FILE="$root/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix/qt6" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_doubleconversion=OFF
}

build_qt() { nice -n 19 ninja -C "$work/build-qtbase" -j"$jobs" all; }
install_qt() { cmake --install "$work/build-qtbase"; }

# --- QCustomPlot (Debian's patches add its CMake package) ---------------------------------------
build_qcustomplot() {
    rm -rf "$work/qcustomplot"
    mkdir -p "$work/qcustomplot"
    (cd "$work/qcustomplot" && dpkg-source --no-check -x "$sources"/qcustomplot_*.dsc src)
    nice -n 19 "$prefix/qt6/bin/qt-cmake" -G Ninja -S "$work/qcustomplot/src" -B "$work/qcustomplot/build" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DUSE_QT_VERSION=6 \
        -DCMAKE_INSTALL_PREFIX="$prefix/qcustomplot"
    nice -n 19 ninja -C "$work/qcustomplot/build" -j"$jobs"
    cmake --install "$work/qcustomplot/build"
}

# --- SQLite: the amalgamation made natively (needs tclsh), then one DLL ------------------------
build_sqlite() {
    rm -rf "$work/sqlite"
    mkdir -p "$work/sqlite"
    tar -xJf "$sources"/sqlite3_*.orig.tar.xz -C "$work/sqlite"
    local src
    src="$(find "$work/sqlite" -maxdepth 1 -mindepth 1 -type d | head -n 1)"
    mkdir -p "$work/sqlite/native"
    (cd "$work/sqlite/native" && "$src/configure" --disable-tcl && nice -n 19 make sqlite3.c sqlite3.h)
    mkdir -p "$prefix/sqlite/bin" "$prefix/sqlite/lib" "$prefix/sqlite/include"
    nice -n 19 $mingw-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_DQS=0 \
        -DSQLITE_API='__declspec(dllexport)' -shared -static-libgcc \
        "$work/sqlite/native/sqlite3.c" -o "$prefix/sqlite/bin/sqlite3.dll" \
        -Wl,--out-implib,"$prefix/sqlite/lib/libsqlite3.dll.a"
    cp "$work/sqlite/native/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/sqlite/include/" 2>/dev/null ||
        cp "$work/sqlite/native/sqlite3.h" "$prefix/sqlite/include/"
}

# --- libpq from PostgreSQL 15 (no OpenSSL: the laboratory server is reached on the LAN) -------
build_libpq() {
    rm -rf "$work/postgresql"
    mkdir -p "$work/postgresql"
    tar -xjf "$sources"/postgresql-15_*.orig.tar.bz2 -C "$work/postgresql"
    local src
    src="$(find "$work/postgresql" -maxdepth 1 -mindepth 1 -type d | head -n 1)"
    (cd "$src" && ./configure --host=$mingw CC=$mingw-gcc-posix --without-readline --without-zlib \
        --without-icu --without-openssl --prefix="$prefix/libpq")
    nice -n 19 make -C "$src/src/interfaces/libpq" -j"$jobs"
    make -C "$src/src/interfaces/libpq" install
    make -C "$src/src/include" install
}

step sources fetch_sources
step qt-unpack unpack_qt
step qt-configure configure_qt
step qt-build build_qt
step qt-install install_qt
step qcustomplot build_qcustomplot
step sqlite build_sqlite
step libpq build_libpq

if [ "$clean_after" -eq 1 ]; then
    rm -rf "$work"
    rm -f "$done_dir"/qt-unpack "$done_dir"/qt-configure "$done_dir"/qt-build
fi

echo
echo "Windows toolchain in $root:"
printf '  %s\n' "${summary[@]}"
echo "  this run: $(((SECONDS - started_all) / 60)) min $(((SECONDS - started_all) % 60)) s;" \
     "disk: $(du -sh "$root" | cut -f1) in all, $(du -sh "$prefix" | cut -f1) in prefix/"
