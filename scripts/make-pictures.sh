#!/usr/bin/env bash
# Re-makes the README's pictures (docs/pictures/*.png) from what a remote
# caller receives: the built door runs with the sample DOOR.SYS (COM1:, GR)
# and a copy of the sample configuration whose bar takes no time, the caller
# on a socket pair; every byte up to the key prompt is drawn by libvterm as a
# caller's 80x25 ANSI-BBS terminal (and must be drawn alike by an xterm-class
# one that still shows a board's banner) and the cells are rendered by ansilove in
# the IBM VGA font. Re-running gives the same files. PICTURES_DIR makes them
# elsewhere (the tests hold fresh ones against the committed ones).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" cmake g++ make libgtest-dev pkg-config libvterm-dev ansilove

# The door and the picture tool (scripts/caller_screen_bin.cpp, built with the
# tests beside the terminal oracle it uses).
cmake --preset release -S "$root" -DVRASKO_TESTS=ON >/dev/null
cmake --build --preset release -j2 --target vrasko caller_screen_bin >/dev/null
door=$root/build/vrasko
screen_bin=$root/build/tests/caller_screen_bin
out=${PICTURES_DIR:-$root/docs/pictures}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

node=$work/node
mkdir "$node"
# Line 6, the bar's delay per step, becomes 0; the CR of the line stays.
sed '6s/^[^\r]*/0/' "$root/examples/vrasko.cfg" >"$node/vrasko.cfg"
cp "$root/examples/users.txt" "$root/examples/DOOR.SYS" "$node/"

mkdir -p "$out"
# picture NAME [--utf8] WORDS...: the door started with WORDS, drawn into
# NAME.png; with --utf8 the caller's terminal reads UTF-8 (for /U).
picture() {
  local name=$1 tool=()
  shift
  if [ "$1" = --utf8 ]; then
    tool=(--utf8)
    shift
  fi
  (cd "$node" && python3 "$root/tests/install/door_session.py" remote \
    --save "$work/$name.ans" -- "$door" "$@")
  "$screen_bin" "${tool[@]}" <"$work/$name.ans" >"$work/$name.bin"
  ansilove -q -t bin -c 80 -o "$out/$name.png" "$work/$name.bin"
  echo "$out/$name.png: vrasko $*"
}
picture adopt MyDoor ADOPT
picture thanks MyDoor THANKS users.txt
picture command-line-error MyDoor
# A UTF-8 terminal's caller: without /U, and with it.
picture adopt-utf8-without-u --utf8 MyDoor ADOPT
picture adopt-utf8 --utf8 MyDoor ADOPT /U
