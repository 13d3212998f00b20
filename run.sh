#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_missing_packages "${required_packages[@]}"
build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$repo_root/build/program"
exec ./training-demo "$@"
