#!/usr/bin/env bash
# Runs the MS-DOS build in DOSBox (headless, one bounded session for all
# runs): the help and the start-up errors through a redirected standard
# output, with their exit codes; and local runs whose page, dumped when the
# key prompt starts to wait, is held cell by cell against the expected pages
# in tests/fixtures/pages (row 25, the status line, against its fields: node
# 1, the typed name, 120 minutes left, which a run of seconds cannot change).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/install-deps.sh" dosbox python3
bash "$root/scripts/build-dos.sh" --tests >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive=$work/c
mkdir -p "$drive"
cp "$root/build-dos/VRASKO.EXE" "$drive/VRASKO.EXE"
cp "$root/build-dos/test/VRASKO.EXE" "$drive/PAGEDUMP.EXE"
cp "$root/build-dos/test/KEYS.COM" "$drive/KEYS.COM"
pages=$root/tests/fixtures/pages
user="Ada Byte"

# DOSBox applies a redirection before it tests the IF, so the exit code is
# told by a ladder of GOTOs, each label writing its own number.
{
  printf '@echo off\r\n'
  for ((n = 255; n >= 1; n--)); do printf 'if errorlevel %d goto e%d\r\n' "$n" "$n"; done
  printf 'echo 0> EL.TXT\r\ngoto end\r\n'
  for ((n = 255; n >= 1; n--)); do printf ':e%d\r\necho %d> EL.TXT\r\ngoto end\r\n' "$n" "$n"; done
  printf ':end\r\n'
} > "$drive/EL.BAT"

# The example configuration with lines replaced: cfg DIR [LINE=TEXT]...
cfg() {
  local dir=$1
  shift
  python3 - "$root/examples/vrasko.cfg" "$drive/$dir/VRASKO.CFG" "$@" <<'EOF'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
for change in sys.argv[3:]:
    number, text = change.split("=", 1)
    lines[int(number) - 1] = text.encode()
open(sys.argv[2], "wb").write(b"\r\n".join(lines))
EOF
}

batch=()
text_cases=()
page_cases=()

# text_case DIR "WORDS" EXIT-CODE LINE...: the door's standard output, to a
# file, must hold exactly these lines (CR LF ends).
text_case() {
  local dir=$1 words=$2 code=$3
  shift 3
  mkdir -p "$drive/$dir"
  printf '%s\r\n' "$@" > "$drive/$dir/WANT.TXT"
  echo "$code" > "$drive/$dir/WANT.EL"
  batch+=("cd \\$dir" "\\VRASKO $words > OUT.TXT" "call \\EL.BAT")
  text_cases+=("$dir")
}

# page_case DIR "WORDS" PAGE: a local run with the name and two Enters typed.
page_case() {
  local dir=$1 words=$2 page=$3
  mkdir -p "$drive/$dir"
  echo 0 > "$drive/$dir/WANT.EL"
  echo "$page" > "$drive/$dir/PAGE.NAM"
  batch+=("cd \\$dir" "\\KEYS $user~~" "\\PAGEDUMP $words" "call \\EL.BAT")
  page_cases+=("$dir")
}

help=("         Welkmarra Version 1.0" "         ---------------------" " " "/?   - This screen "
      "/B#  - Sets the locked baud rate to #, ex. vrasko.exe /B57600 "
      "/D?  - Path to where the Drop file is found, ex. vrasko.exe /Dc:\\bbs "
      "/L   - Local Mode " "/Nx  - x is the node number, ex. glinn.exe /N1 "
      "/Hx  - Used for passing a hot OS/2 com handle to door")
text_case HELP "/?" 1 "${help[@]}"
text_case NOCFG "MyDoor ADOPT" 1 "" "HEY! Can't Load \"vrasko.cfg\", which is the Config File!"
text_case BADKIND "MyDoor ADOPT" 1 "The Drop file type you specified, \"DOOR.SIS\", is not valid!" \
  "Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF."
cfg BADKIND "3= door.sis "
text_case BADRATE "MyDoor ADOPT" 1 "BPS Rate in config file, \"vrasko.cfg\", is not valid!" \
  "Valid rates are: 2400, 4800, 9600, 19200, 38400, 57600, and 115200."
cfg BADRATE "4=1200"
# The drop file is looked for in the /D directory, which holds none.
text_case NODROP "MyDoor ADOPT /DC:\\NODROP\\EMPTY" 1 "" "HEY! DOOR.SYS Can't be opened for input!"
cfg NODROP
mkdir -p "$drive/NODROP/EMPTY"
# Only DOOR32.SYS is read for that kind: a DOOR.SYS beside it does not stand in.
text_case NODROP32 "MyDoor ADOPT /DC:\\NODROP32" 1 "" "HEY! DOOR32.SYS Can't be opened for input!"
cfg NODROP32 "3=door32.sys"
printf 'COM1:\r\n' > "$drive/NODROP32/DOOR.SYS"
# A caller on COM1, and no FOSSIL driver answers on INT 14h: the message goes
# to the screen only (the run is remote by then), the exit code tells.
text_case NOFOSSIL "MyDoor ADOPT /DC:\\NOFOSSIL" 1
: > "$drive/NOFOSSIL/WANT.TXT"
cfg NOFOSSIL
printf '%s\r\n' COM1: 19200 8 1 19200 Y Y Y Y "Ada Byte" Town 555 555 secret 100 5 3600 60 60 GR \
  > "$drive/NOFOSSIL/DOOR.SYS"

page_case ADOPT "MyDoor ADOPT /L" adopt.page
cfg ADOPT "6=0"
page_case THANKS3 "MyDoor THANKS users.txt /L" thanks_three_users.page
cfg THANKS3
cp "$root/examples/users.txt" "$drive/THANKS3/USERS.TXT"
page_case THANKS1 "MyDoor THANKS users.txt /L" thanks_one_user.page
cfg THANKS1
cp "$pages/users_one.txt" "$drive/THANKS1/USERS.TXT"
page_case THANKS0 "MyDoor THANKS users.txt /L" thanks_no_user_file.page
cfg THANKS0
page_case CMDERR "" command_line_error.page
cfg CMDERR "3=LOCAL"

{
  printf '@echo off\r\n'
  printf '%s\r\n' "${batch[@]}"
} > "$drive/RUN.BAT"
cat > "$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
mount c "$drive"
c:
call RUN.BAT
exit
EOF

echo "DOSBox: ${#text_cases[@]} start-up runs, ${#page_cases[@]} page runs"
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout -k 5 120 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 ||
  echo "DOSBox ended with $? (a timeout is 124)"

failed=0
fail() {
  echo "FAIL $1: $2"
  failed=1
}
check_exit() {
  local dir=$1
  if [ ! -f "$drive/$dir/EL.TXT" ]; then
    fail "$dir" "did not end"
    return 1
  fi
  local got want
  got=$(tr -d '\r\n ' < "$drive/$dir/EL.TXT")
  want=$(cat "$drive/$dir/WANT.EL")
  [ "$got" = "$want" ] || fail "$dir" "exit code $got, expected $want"
}
for dir in "${text_cases[@]}"; do
  check_exit "$dir" || continue
  if ! cmp -s "$drive/$dir/OUT.TXT" "$drive/$dir/WANT.TXT"; then
    fail "$dir" "standard output differs"
    diff <(cat -A "$drive/$dir/WANT.TXT") <(cat -A "$drive/$dir/OUT.TXT") || true
  fi
done
for dir in "${page_cases[@]}"; do
  check_exit "$dir" || continue
  page=$(cat "$drive/$dir/PAGE.NAM")
  if [ ! -f "$drive/$dir/PAGE.DMP" ]; then
    fail "$dir" "no page dump"
  elif ! python3 "$root/tests/dos/compare_page.py" "$drive/$dir/PAGE.DMP" "$pages/$page" 1 \
      "$user" 120; then
    fail "$dir" "the page differs from $page"
  fi
done

# A caller on DOSBox's emulated modem through the test FOSSIL driver: the
# same bytes as from the Linux program, a hang-up during the bar, ALT-H.
python3 "$root/tests/dos/caller_test.py" || failed=1

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "DOS tests passed"
