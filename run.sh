#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#
#   ./run.sh          the operator's window connected to the press simulator (tools/press-sim)
#                     over a pseudo-terminal: the link works ("СВЯЗЬ-ОК") without a press
#   ./run.sh --press  the operator's window alone, for a real press on its serial port
#                     (COM1 is /dev/ttyS0 unless TarvikVerez.ini names another device)
#
# Without a display the program says so in one line and exits.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
install_missing_packages "${required_packages[@]}"
build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
program="$repo_root/build/program"

if [ "${1:-}" = "--press" ]; then
    cd "$program"
    exec ./TarvikVoziz
fi

# The simulator run keeps a program folder of its own, so its settings (COM1 on the
# pseudo-terminal) never replace those of the real press.
sim_program="$repo_root/build/program-sim"
mkdir -p "$sim_program/DBCustom"
cp -f "$program/TarvikVoziz" "$program/TarvikVerez.html" "$sim_program/"
cp -rf "$program/Res" "$sim_program/"
# The journals are copied only where the simulator's folder has none: its records stay.
for journal in DB10180/krotest.db db12801/test12801.db; do
    if [ ! -e "$sim_program/$journal" ]; then
        mkdir -p "$sim_program/$(dirname "$journal")"
        cp "$program/$journal" "$sim_program/$journal"
    fi
done

coproc SIM { exec "$program/press-sim"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null' EXIT
read -r first_line <&"${SIM[0]}"
device="${first_line##* }"
echo "$first_line"

ini="$sim_program/TarvikVerez.ini"
touch "$ini"
chmod u+w "$ini"
sed -i -e '/^[Cc][Oo][Mm]1_[Dd][Ee][Vv][Ii][Cc][Ee][ ]*=/d' -e '/^[Ll][Ii][Nn][Kk]_[Pp][Oo][Rr][Tt][ ]*=/d' "$ini"
if grep -qi '^\[CONFIG\]' "$ini"; then
    sed -i "/^\[[Cc][Oo][Nn][Ff][Ii][Gg]\]/a LINK_PORT=COM1\nCOM1_DEVICE=$device" "$ini"
else
    printf '[CONFIG]\r\nLINK_PORT=COM1\r\nCOM1_DEVICE=%s\r\n' "$device" >> "$ini"
fi

cd "$sim_program"
./TarvikVoziz
