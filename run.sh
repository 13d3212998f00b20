#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the operator's window. Without a
# display the program says so in one line and exits.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_missing_packages "${required_packages[@]}"
build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$repo_root/build/program"
exec ./TarvikVoziz "$@"
