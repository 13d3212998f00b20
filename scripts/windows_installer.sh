#!/usr/bin/env bash
# Makes the Windows installer with Debian's NSIS from a Windows build folder that
# scripts/windows_program_tests.sh has built and completed (its program/ folder with the
# libraries beside the program): TarvikVoziz-<version>-setup.exe in that build folder.
#     scripts/windows_installer.sh [build-windows-program]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
out="${1:-$repo_root/build-windows-program}"
install_missing_packages nsis
version="$(sed -n 's/^project(TarvikVoziz VERSION \([0-9.]*\).*/\1/p' "$repo_root/CMakeLists.txt")"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
# The program folder as a laboratory receives it: no test leftovers, no settings file (the
# program writes its own at first start), stripped binaries.
cp -r "$out/program/." "$stage/"
rm -f "$stage/TarvikVerez.ini" "$stage"/*.lock "$stage"/training-demo.exe
rm -rf "$stage/DBCustom"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
test -e "$stage/DB10180/krotest.db" && test -e "$stage/db12801/test12801.db" && test -e "$stage/TarvikVoziz.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/TarvikVoziz-$version-setup.exe" \
    "$repo_root/scripts/windows/TarvikVoziz.nsi"
ls -l "$out/TarvikVoziz-$version-setup.exe"
