#!/bin/sh
# A node of a board made of a telnet server: the program the telnet server
# runs for each caller in place of login (inetutils-telnetd -E). It writes the
# caller's DOOR.SYS and runs vrasko as a standard-input door on the telnet
# server's pseudo-terminal; the telnet server does the telnet. Its settings
# may also come from the environment of the process that starts the telnet
# server:
#   VRASKO       the program                (vrasko, from PATH)
#   DOOR_DIR     holds vrasko.cfg           (/srv/bbs/doors/vrasko)
#   NODE_DIR     where DOOR.SYS is written  (a new directory under /tmp)
#   CALLER_NAME  the caller's name          (Guest)
#   MINUTES      the caller's minutes       (60)
#   DOOR_NAME    the door to adopt          (MyDoor)
#   DOOR_LOG     the door's messages and its exit code are added to it
#                (NODE_DIR/door.log)
#   DOOR_OPTIONS more options for the door: /T when no telnet server stands
#                in front and the door gets the raw connection ("")
# Example, one caller at a time on port 2323:
#   socat TCP-LISTEN:2323,reuseaddr,fork \
#     EXEC:"/usr/sbin/telnetd -h -E /srv/bbs/telnet-node.sh",nofork
# or, the door doing the telnet on the raw connection itself:
#   DOOR_OPTIONS=/T socat TCP-LISTEN:2323,reuseaddr,fork \
#     EXEC:/srv/bbs/telnet-node.sh,nofork
: "${VRASKO:=vrasko}"
: "${DOOR_DIR:=/srv/bbs/doors/vrasko}"
: "${CALLER_NAME:=Guest}"
: "${MINUTES:=60}"
: "${DOOR_NAME:=MyDoor}"
: "${DOOR_OPTIONS:=}"
if [ -z "${NODE_DIR:-}" ]; then
  NODE_DIR=$(mktemp -d /tmp/vrasko-node.XXXXXX) || exit 1
fi
: "${DOOR_LOG:=$NODE_DIR/door.log}"

# DOOR.SYS: COM1: (a caller on the line), the rate, the name, the minutes, ANSI.
printf '%s\r\n' COM1: 38400 8 1 38400 Y Y Y Y "$CALLER_NAME" "" "" "" "" 1 1 "" \
  "$((MINUTES * 60))" "$MINUTES" GR > "$NODE_DIR/DOOR.SYS" || exit 1

# A hang-up sends this script SIGHUP as well: it waits for the door and logs
# its exit code all the same.
trap ':' HUP
cd "$DOOR_DIR" || exit 1
# DOOR_OPTIONS is split into words on purpose: it holds options.
# shellcheck disable=SC2086
"$VRASKO" "$DOOR_NAME" ADOPT "/D$NODE_DIR" $DOOR_OPTIONS 2>>"$DOOR_LOG"
code=$?
echo "vrasko ended with exit code $code" >>"$DOOR_LOG"
exit $code
