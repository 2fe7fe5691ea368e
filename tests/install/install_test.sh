#!/usr/bin/env bash
# Builds the Debian package, holds it to lintian, installs it with dpkg and
# follows the README's install and run steps in a fresh temporary directory:
# the help and its exit code, the manual page, a local run and runs started
# as a board starts them (DOOR.SYS naming COM1:, then the sample DOOR32.SYS;
# the caller on a socket pair), each to the adopt screen and its key prompt.
# Needs root; removes the package again (and man-db, if it installed it), so
# the machine is left as found.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
session=$root/tests/install/door_session.py

skip() {
  echo "install test skipped: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null || skip "no dpkg on this machine"

bash "$root/scripts/package.sh" >/dev/null
deb=$root/build/vrasko_1.0_amd64.deb

# lintian (scripts/test.sh installs it): no error and no warning.
command -v lintian >/dev/null || { echo "install test FAILED: no lintian"; exit 1; }
if ! findings=$(lintian --fail-on error,warning "$deb" 2>&1); then
  echo "install test FAILED: lintian: $findings"
  exit 1
fi

# One run at a time: dpkg holds a lock, and the installed package is shared.
exec 9>/tmp/vrasko-install-test.lock
flock -w 300 9 || { echo "install test: another run kept the lock for 5 minutes"; exit 1; }
dpkg -s vrasko >/dev/null 2>&1 && skip "vrasko is installed on this machine; left alone"
[ -e /usr/bin/vrasko ] && skip "/usr/bin/vrasko exists; left alone"

work=$(mktemp -d)
installed=0
added_man=0
cleanup() {
  [ "$installed" -eq 1 ] && dpkg -r vrasko >/dev/null
  [ "$added_man" -eq 1 ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq man-db >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install test FAILED: $*"
  exit 1
}

if ! dpkg -s man-db >/dev/null 2>&1; then
  added_man=1
  bash "$root/scripts/install-deps.sh" man-db
fi

# As the README says: a minimal image that excludes manual pages from
# packages needs the page included by name.
dpkg_options=()
if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
  dpkg_options+=(--path-include=/usr/share/man/man1/vrasko.1.gz)
fi
dpkg -i "${dpkg_options[@]}" "$deb" >/dev/null
installed=1

cd "$work"

# The help: nine lines on standard output, exit code 1.
set +e
help=$(vrasko /?)
code=$?
set -e
[ "$code" -eq 1 ] || fail "vrasko /? ended with $code, not 1"
[ "$(head -n 1 <<<"$help")" = "         Welkmarra Version 1.0" ] || fail "help: $help"
[ "$(wc -l <<<"$help")" -eq 9 ] || fail "help has $(wc -l <<<"$help") lines"

# The manual page.
page=$(man -w vrasko) || fail "man -w vrasko found no page"
[ "$page" = /usr/share/man/man1/vrasko.1.gz ] || fail "man -w vrasko: $page"
MANWIDTH=80 man -P cat vrasko 2>/dev/null | grep -q "EXIT STATUS" || fail "man vrasko shows no page"

# The door's directory, with the samples.
mkdir -p srv/bbs/doors/vrasko srv/bbs/node1
cd srv/bbs/doors/vrasko
cp /usr/share/doc/vrasko/vrasko.cfg /usr/share/doc/vrasko/users.txt .

# A local run: the sysop types a name, the bar fills, Enter ends it.
python3 "$session" local --name "Tess Tester" \
  --expect "Adopt the door: MyDoor" --expect "Tess Tester" \
  -- vrasko MyDoor ADOPT /L || fail "local run"

# A board's run: DOOR.SYS in the node's directory, the caller on standard
# input and output.
cp /usr/share/doc/vrasko/DOOR.SYS "$work/srv/bbs/node1/"
python3 "$session" remote --expect "Adopt the door: MyDoor" \
  -- vrasko MyDoor ADOPT "/D$work/srv/bbs/node1" /N1 || fail "remote run"

# A board of today's run: the sample DOOR32.SYS (comm type 2, handle 0: the
# caller on standard input and output), line 3 of vrasko.cfg set to it.
mkdir "$work/srv/bbs/node2"
cp /usr/share/doc/vrasko/DOOR32.SYS "$work/srv/bbs/node2/"
sed -i '3s/^[^\r]*/DOOR32.SYS/' vrasko.cfg
python3 "$session" remote --expect "Adopt the door: MyDoor" \
  -- vrasko MyDoor ADOPT "/D$work/srv/bbs/node2" || fail "remote run with DOOR32.SYS"

echo "install test: lintian clean, package installed, help, manual page, local and remote runs: ok"
