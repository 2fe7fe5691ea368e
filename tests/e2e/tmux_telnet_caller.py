#!/usr/bin/python3
"""The README's telnet-node recipe with /A, called by the Debian telnet
client in tmux under a UTF-8 locale at 80x25.

  tmux_telnet_caller.py DOOR FIXTURES EXAMPLES

socat takes one call on a free local port and starts inetutils-telnetd,
which runs the example node script (through a wrapper that sets its
variables, DOOR_OPTIONS=/A among them); the caller is `telnet` in a detached
tmux session of 80x25 with LANG=C.UTF-8, so the door's probe is answered by
tmux itself. The captured pane must show the bar filling with its glyphs,
then rows 1-24 as the expected adopt page, glyph for glyph; Enter ends the
door with exit code 0 (the node script's log line). Exit code 0 when all of
it holds. Every wait is bounded.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from page_text import SPINNER, glyph, load_page

TOOLS = ["/usr/bin/socat", "/usr/sbin/telnetd", "/usr/bin/telnet", "/usr/bin/tmux"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    wanted = f":{port:04X} "
    with open("/proc/net/tcp") as table:
        return any(wanted in line.split(None, 3)[1] + " " and line.split()[3] == "0A"
                   for line in table.readlines()[1:])


def wait_for(what, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.05)
    return None


def main():
    door, fixtures, examples = (os.path.abspath(arg) for arg in sys.argv[1:4])
    missing = [tool for tool in TOOLS if not os.access(tool, os.X_OK)]
    if missing:
        print(f"missing: {missing} (scripts/install-deps.sh socat inetutils-telnetd "
              "inetutils-telnet tmux)")
        return 1
    chars, _, spinner = load_page(os.path.join(fixtures, "pages", "adopt.page"))
    expected = ["".join(glyph(c) for c in row).rstrip() for row in chars]
    work = tempfile.mkdtemp(prefix="vrasko-tmux-")
    tmux = ["tmux", "-L", f"vrasko-test-{os.getpid()}", "-f", "/dev/null"]
    board = None
    failures = []
    try:
        with open(os.path.join(examples, "vrasko.cfg"), "rb") as sample:
            lines = sample.read().split(b"\r\n")
        lines[5] = b"20"  # a bar of about two seconds, to see it fill
        with open(os.path.join(work, "vrasko.cfg"), "wb") as cfg:
            cfg.write(b"\r\n".join(lines))
        log = os.path.join(work, "door.log")
        node = os.path.join(work, "node.sh")
        with open(node, "w") as script:
            # telnetd gives its program a clean environment: the settings
            # come from a wrapper, as a sysop's own would set them.
            script.write(f"#!/bin/sh\nVRASKO='{door}' DOOR_DIR='{work}' NODE_DIR='{work}' "
                         f"DOOR_LOG='{log}' DOOR_OPTIONS='/A' "
                         f"exec sh '{examples}/telnet-node.sh'\n")
        os.chmod(node, 0o700)
        port = free_port()
        board = subprocess.Popen(
            ["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr",
             f"EXEC:/usr/sbin/telnetd -h -E {node},nofork"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            cwd=work)
        if not wait_for(lambda: listening(port), 10):
            failures.append("the board never listened")
            return 1
        subprocess.run([*tmux, "new-session", "-d", "-x", "80", "-y", "25",
                        "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8",
                        f"telnet 127.0.0.1 {port}; sleep 60"], check=True)

        def pane():
            shown = subprocess.run([*tmux, "capture-pane", "-p"], capture_output=True,
                                   text=True, check=True).stdout
            return shown.split("\n")

        bar = wait_for(lambda: next((r for r in pane() if "Waiting: " in r and "\u2592" in r
                                     and "\u2591" in r and "% Complete" in r), None), 20)
        if not bar:
            failures.append("the bar never showed filling: " + repr(pane()[22:23]))
        prompt = wait_for(lambda: (lambda rows: rows if any("To continue" in r for r in rows)
                                   else None)(pane()), 20)
        if not prompt:
            failures.append("the prompt never came: " + repr(pane()))
        else:
            for row in range(24):
                got = prompt[row] if row < len(prompt) else ""
                want = expected[row]
                if spinner and spinner[1] == row + 1 and len(got) >= spinner[0] and \
                        got[spinner[0] - 1] in SPINNER:
                    got = (got[:spinner[0] - 1] + want[spinner[0] - 1:spinner[0]]
                           + got[spinner[0]:]).rstrip()
                if got != want:
                    failures.append(f"row {row + 1}: {got!r} instead of {want!r}")
        subprocess.run([*tmux, "send-keys", "Enter"], check=True)
        ended = wait_for(lambda: os.path.exists(log) and "exit code" in open(log).read(), 20)
        if not ended or "vrasko ended with exit code 0" not in open(log).read():
            failures.append("the door did not end with 0: " +
                            (open(log).read() if os.path.exists(log) else "no log"))
    finally:
        subprocess.run([*tmux, "kill-server"], stderr=subprocess.DEVNULL)
        if board:
            board.kill()
            board.wait()
        shutil.rmtree(work, ignore_errors=True)
        for failure in failures:
            print(failure)
    if not failures:
        print("the bar filled; rows 1-24 of the pane show the adopt page; Enter ended it with 0")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
