#!/usr/bin/env bash
# Installs what is missing, builds the program and runs every test: once in a normal
# build and once with the address and undefined-behaviour sanitizers; then builds the
# station logic and its tests for Windows and runs them under Wine, and the whole program for
# Windows where its toolchain is there (scripts/build-windows-toolchain.sh).
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_missing_packages "${required_packages[@]}" "${test_packages[@]}"

build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRESS_BUILD_BENCH=ON
(cd "$repo_root/build" && ctest --output-on-failure -j"$(nproc)")

build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DPRESS_SANITIZE=ON -DPRESS_BUILD_BENCH=OFF
(cd "$repo_root/build-asan" && ctest --output-on-failure -j"$(nproc)")

bash "$repo_root/scripts/windows_tests.sh"
# The Qt program for Windows under Wine, when the Windows toolchain has been built (it says
# so in one line and goes on when it has not).
bash "$repo_root/scripts/windows_program_tests.sh"

echo "All tests passed."
