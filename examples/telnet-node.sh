#!/bin/sh
# A node of a board made of a telnet server: the program the telnet server
# runs for each caller in place of login (inetutils-telnetd -E). It takes a
# free node for the call, writes the caller's DOOR.SYS in that node's
# directory and runs vrasko as a standard-input door on the telnet server's
# pseudo-terminal; the telnet server does the telnet. When the door ends the
# node's directory is removed and the node is free again. Its settings may
# also come from the environment of the process that starts the telnet
# server:
#   VRASKO       the program                (vrasko, from PATH)
#   DOOR_DIR     holds vrasko.cfg           (/srv/bbs/doors/vrasko)
#   NODES        callers at once: nodes 1 to NODES   (8)
#   NODE_DIR     where each call's node directory (vrasko-nodeN, with its
#                DOOR.SYS) is made and removed  ($TMPDIR, or /tmp)
#   CALLER_NAME  the caller's name          (Guest)
#   MINUTES      the caller's minutes       (60)
#   DOOR_NAME    the door to adopt          (MyDoor)
#   DOOR_LOG     the log: the door's messages, and one line a call with the
#                date, the node, the caller's address (when the server tells
#                it), the duration and the exit code   (DOOR_DIR/door.log)
#   DOOR_OPTIONS more options for the door: /T when no telnet server stands
#                in front and the door gets the raw connection ("")
# Example on port 2323:
#   socat TCP-LISTEN:2323,reuseaddr,fork \
#     EXEC:"/usr/sbin/telnetd -h -E /srv/bbs/telnet-node.sh",nofork
# or, the door doing the telnet on the raw connection itself:
#   DOOR_OPTIONS=/T socat TCP-LISTEN:2323,reuseaddr,fork \
#     EXEC:/srv/bbs/telnet-node.sh,nofork
: "${VRASKO:=vrasko}"
: "${DOOR_DIR:=/srv/bbs/doors/vrasko}"
: "${NODES:=8}"
: "${NODE_DIR:=${TMPDIR:-/tmp}}"
: "${CALLER_NAME:=Guest}"
: "${MINUTES:=60}"
: "${DOOR_NAME:=MyDoor}"
: "${DOOR_OPTIONS:=}"
: "${DOOR_LOG:=$DOOR_DIR/door.log}"

start=$(date +%s)
# The caller's address and port: the far end of the TCP connection on the
# standard input of a process (this script's own when it has the raw
# connection, the telnet server's otherwise), found in the kernel's tables.
peer_of() { # pid
  link=$(readlink "/proc/$1/fd/0" 2>/dev/null) || return 0
  case $link in socket:\[*\]) ;; *) return 0 ;; esac
  link=${link#socket:[}
  awk -v inode="${link%]}" '
    function hex(s,  i, n) {
      n = 0
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
      return n
    }
    function word(s,  i, out) { # one 32-bit word of the table, in the order of the wire
      out = ""
      for (i = 7; i >= 1; i -= 2) out = out substr(s, i, 2)
      return out
    }
    $10 == inode {
      split($3, far, ":")
      a = far[1]
      if (length(a) == 32 && substr(a, 1, 24) == "0000000000000000FFFF0000") a = substr(a, 25)
      if (length(a) == 8) {
        a = word(a)
        ip = hex(substr(a, 1, 2)) "." hex(substr(a, 3, 2)) "." hex(substr(a, 5, 2)) "." hex(substr(a, 7, 2))
      } else {
        ip = ""
        for (w = 0; w < 4; w++) {
          x = word(substr(a, 8 * w + 1, 8))
          ip = ip (w ? ":" : "") tolower(substr(x, 1, 4)) ":" tolower(substr(x, 5, 4))
        }
        ip = "[" ip "]"
      }
      print ip ":" hex(far[2])
      exit
    }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
caller=$(peer_of $$)
[ -n "$caller" ] || caller=$(peer_of "$PPID")
[ -n "$caller" ] || caller=unknown

# One line a call: when it came, the node, the caller, how long, how it ended.
log_call() { # node, the end
  echo "$(date -d "@$start" '+%Y-%m-%d %H:%M:%S') node $1 caller $caller" \
    "$(($(date +%s) - start)) s: $2" >>"$DOOR_LOG"
}

# A free node: the first whose lock file this call can lock. A lock dies with
# the call that holds it (even one killed outright), and the lock file is
# removed before it is let go; so a lock taken on a file that was meanwhile
# removed (or replaced) is not the node's, and the next node is tried.
node=0
n=1
while [ "$n" -le "$NODES" ]; do
  lock=$NODE_DIR/vrasko-node$n.lock
  exec 9>>"$lock" || exit 1
  if flock -n 9 && [ "$(stat -c %d:%i "$lock" 2>/dev/null)" = "$(stat -L -c %d:%i /dev/fd/9)" ]; then
    node=$n
    break
  fi
  exec 9>&-
  n=$((n + 1))
done
if [ "$node" -eq 0 ]; then
  printf 'All nodes are busy; please call again later.\r\n'
  log_call - "all $NODES nodes busy"
  exit 1
fi
dir=$NODE_DIR/vrasko-node$node
# shellcheck disable=SC2317 # run by the trap
release() {
  rm -rf "$dir"
  rm -f "$lock"
  exec 9>&-
}
trap release EXIT
trap 'exit 1' INT TERM
# A hang-up sends this script SIGHUP as well: it waits for the door and logs
# its exit code all the same.
trap ':' HUP
rm -rf "$dir" # left by a call that was killed outright
mkdir -m 700 "$dir" || exit 1

# DOOR.SYS: COM1: (a caller on the line), the rate, the name, the minutes, ANSI.
printf '%s\r\n' COM1: 38400 8 "$node" 38400 Y Y Y Y "$CALLER_NAME" "" "" "" "" 1 1 "" \
  "$((MINUTES * 60))" "$MINUTES" GR >"$dir/DOOR.SYS" || exit 1

cd "$DOOR_DIR" || exit 1
# DOOR_OPTIONS is split into words on purpose: it holds options. The node's
# lock stays with this script, not with the door.
# shellcheck disable=SC2086
"$VRASKO" "$DOOR_NAME" ADOPT "/D$dir" "/N$node" $DOOR_OPTIONS 2>>"$DOOR_LOG" 9>&-
code=$?
log_call "$node" "vrasko ended with exit code $code"
exit $code
