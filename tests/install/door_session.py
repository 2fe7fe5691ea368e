#!/usr/bin/python3
"""Runs the door as a board or a sysop would and answers its key prompt.

  door_session.py remote [--save FILE] [--expect TEXT]... -- COMMAND...
      The caller on a socket pair (standard input and output), as a board
      hands a native door its caller; no terminal. FILE receives every byte
      the caller got up to and including the key prompt.
  door_session.py local [--name NAME] [--expect TEXT]... -- COMMAND...
      The door on a pseudo-terminal of 80x25 (its controlling terminal), as a
      sysop runs it locally; NAME is typed at the name prompt.

The command runs in the current directory. Each TEXT must appear on the
screen before the prompt (compared without escape sequences and blanks: a
screen drawn by differences skips cells that are already right). Enter
answers the prompt; the door must then end with exit code 0. Every wait is
bounded; a door that does not finish in time is killed.
"""

import argparse
import fcntl
import os
import re
import select
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"To continue"
NAME_PROMPT = b"hitenterfor"
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[^\[]")
BLANKS = re.compile(rb"\s+")


def plain(data):
    return BLANKS.sub(b"", ESCAPES.sub(b"", data))


class Session:
    def __init__(self, fd, proc, deadline):
        self.fd = fd
        self.proc = proc
        self.deadline = deadline
        self.received = b""

    def read_until(self, text):
        """Reads until text (compared as plain) has come; False at the deadline or EOF."""
        wanted = plain(text)
        while wanted not in plain(self.received):
            left = self.deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.5))
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # a pseudo-terminal whose other side has closed
                return False
            if not data:
                return False
            self.received += data
        return True

    def finish(self):
        """Waits for the door to end; its exit code, or None when it had to be killed."""
        # Keep reading so a door that still writes is never blocked by us.
        while self.proc.poll() is None and time.monotonic() < self.deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    if not os.read(self.fd, 65536):
                        break
                except OSError:
                    break
        try:
            return self.proc.wait(timeout=max(0.1, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def run_remote(command, timeout):
    caller, door = socket.socketpair()
    errors = tempfile.TemporaryFile()
    proc = subprocess.Popen(command, stdin=door, stdout=door, stderr=errors,
                            start_new_session=True)
    door.close()
    session = Session(caller.fileno(), proc, time.monotonic() + timeout)
    reached = session.read_until(PROMPT)
    if reached:
        caller.sendall(b"\r")
    code = session.finish()
    caller.close()
    errors.seek(0)
    return session, reached, code, errors.read()


def run_local(command, name, timeout):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                            preexec_fn=take_terminal)
    os.close(slave)
    session = Session(master, proc, time.monotonic() + timeout)
    reached = session.read_until(NAME_PROMPT)
    if reached:
        os.write(master, name + b"\r")
        reached = session.read_until(PROMPT)
    if reached:
        os.write(master, b"\r")
    code = session.finish()
    os.close(master)
    return session, reached, code, b""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["remote", "local"])
    parser.add_argument("--save")
    parser.add_argument("--name", default="")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    if args.mode == "remote":
        session, reached, code, errors = run_remote(args.command, args.timeout)
    else:
        session, reached, code, errors = run_local(args.command, args.name.encode(), args.timeout)

    received = session.received
    failures = []
    if not reached:
        failures.append("the key prompt never came")
    else:
        # On the sysop's terminal a blank of the prompt may have been skipped.
        end = received.find(PROMPT)
        shown = received[: end + len(PROMPT)] if end >= 0 else received
        if args.save:
            with open(args.save, "wb") as out:
                out.write(shown)
        for text in args.expect:
            if plain(text.encode()) not in plain(shown):
                failures.append(f"not on the screen: {text!r}")
    if code != 0:
        failures.append(f"exit code {code} (None: killed after {args.timeout} s)")
    if failures:
        for failure in failures:
            print(f"door_session {args.mode}: {failure}", file=sys.stderr)
        print(f"received ({len(received)} bytes), plain: {plain(received)[-400:]!r}", file=sys.stderr)
        if errors:
            print(f"standard error: {errors[-400:]!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
