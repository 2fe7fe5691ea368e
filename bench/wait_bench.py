#!/usr/bin/env python3
"""What waiting costs the built door, measured on the whole process.

A board starts the door with the caller on a pseudo-terminal (its controlling
terminal, as boards do) and a DOOR.SYS in the drop path. Printed, never
asserted:
  - processor time while it waits 10 s at the key prompt with the spinner
    turning, from /proc/PID/schedstat (goal: at most 0.1% of one core);
  - the spinner's step time (goal: 60 ms, within 5 ms);
  - processor time and wake-ups per second while the sysop chat waits 10 s
    with no key (goal: at most 0.01% of one core); the sysop's view is on a
    second pseudo-terminal (/S) so that ALT-C can open the chat;
  - the delay from a caller's key to its echo in the chat (goal: median
    under 10 ms).

Usage: bench/wait_bench.py [path/to/vrasko] [seconds]
"""
import os
import pty
import select
import statistics
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "vrasko")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
DOOR_SYS = ["COM1:", "0", "8", "1", "19200", "Y", "Y", "Y", "Y", "Joe Caller", "Here", "", "",
            "", "", "", "", "", "45", "GR"]


def prepare(tmp):
    with open(os.path.join(ROOT, "examples", "vrasko.cfg"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[5] = b"0"  # no pause between bar steps
    with open(os.path.join(tmp, "vrasko.cfg"), "wb") as f:
        f.write(b"\r\n".join(lines))
    with open(os.path.join(tmp, "DOOR.SYS"), "wb") as f:
        f.write("\r\n".join(DOOR_SYS).encode() + b"\r\n")


def start(tmp, sysop):
    """The door with the caller on a pty; with sysop, /S and a second pty
    as the controlling terminal. Returns (pid, caller master, sysop master)."""
    caller_master, caller_slave = pty.openpty()
    sysop_master = sysop_slave = None
    if sysop:
        sysop_master, sysop_slave = pty.openpty()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        import fcntl
        control = sysop_slave if sysop else caller_slave
        fcntl.ioctl(control, termios.TIOCSCTTY, 0)
        os.dup2(caller_slave, 0)
        os.dup2(caller_slave, 1)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.chdir(tmp)
        words = [PROGRAM, "MyDoor", "ADOPT", "/D" + tmp] + (["/S"] if sysop else [])
        os.execv(PROGRAM, words)
    os.close(caller_slave)
    if sysop:
        os.close(sysop_slave)
    return pid, caller_master, sysop_master


def read_until(fd, needle, limit, seen):
    end = time.monotonic() + limit
    while needle not in seen[0]:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise SystemExit("timed out waiting for %r" % needle)
        seen[0] += os.read(fd, 65536)


def drain(fds):
    for fd in fds:
        if fd is not None:
            while select.select([fd], [], [], 0)[0]:
                try:
                    if not os.read(fd, 65536):
                        break
                except OSError:
                    break


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def switches(pid):
    total = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def finish(pid, fds):
    try:
        os.write(fds[0], b"\r")
    except OSError:
        pass
    end = time.monotonic() + 5
    while time.monotonic() < end:
        drain(fds)
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return
        time.sleep(0.05)
    os.kill(pid, 9)
    os.waitpid(pid, 0)


def prompt_wait(tmp):
    pid, caller, _ = start(tmp, sysop=False)
    seen = [b""]
    read_until(caller, b"To continue", 10, seen)
    drain([caller])
    glyph_times = []
    before = cpu_ns(pid)
    t0 = time.monotonic()
    while time.monotonic() - t0 < SECONDS:
        if select.select([caller], [], [], 0.5)[0]:
            data = os.read(caller, 4096)
            now = time.monotonic()
            for b in data:
                if b in b"\\|/-":
                    glyph_times.append(now)
    elapsed = time.monotonic() - t0
    used = cpu_ns(pid) - before
    finish(pid, [caller])
    steps = [b - a for a, b in zip(glyph_times, glyph_times[1:])]
    print("prompt: %.4f%% of one core over %.1f s (%.1f ms of processor time)"
          % (100.0 * used / (elapsed * 1e9), elapsed, used / 1e6))
    if steps:
        print("prompt: spinner step %.1f ms median, %.1f to %.1f ms (%d steps)"
              % (1000 * statistics.median(steps), 1000 * min(steps), 1000 * max(steps), len(steps)))


def chat_wait(tmp):
    pid, caller, sysop = start(tmp, sysop=True)
    seen = [b""]
    read_until(caller, b"To continue", 10, seen)
    os.write(sysop, b"\x1bc")  # ALT-C
    read_until(caller, b"ALT-C quits", 10, seen)
    time.sleep(0.5)
    drain([caller, sysop])
    before_cpu = cpu_ns(pid)
    before_wakes = switches(pid)
    t0 = time.monotonic()
    while time.monotonic() - t0 < SECONDS:
        select.select([caller, sysop], [], [], 0.5)
        drain([caller, sysop])
    elapsed = time.monotonic() - t0
    used = cpu_ns(pid) - before_cpu
    wakes = switches(pid) - before_wakes
    print("chat: %.4f%% of one core over %.1f s (%.2f ms of processor time), %.1f wake-ups/s"
          % (100.0 * used / (elapsed * 1e9), elapsed, used / 1e6, wakes / elapsed))
    delays = []
    for i in range(40):
        key = b"abcdefghij"[i % 10:i % 10 + 1]
        drain([caller, sysop])
        t = time.monotonic()
        os.write(caller, key)
        got = b""
        while key not in got:
            if not select.select([caller], [], [], 2)[0]:
                break
            got += os.read(caller, 4096)
        delays.append(time.monotonic() - t)
        time.sleep(0.3 + 0.05 * (i % 4))  # let the wait grow quiet again
    print("chat: caller's key to its echo %.2f ms median, %.2f ms worst (%d keys)"
          % (1000 * statistics.median(delays), 1000 * max(delays), len(delays)))
    os.write(caller, b"\x1b")
    read_until(caller, b"later", 10, seen)
    finish(pid, [caller, sysop])


def main():
    if not os.access(PROGRAM, os.X_OK):
        raise SystemExit("build the program first: cmake --preset release && cmake --build --preset release")
    print("program: %s" % PROGRAM)
    with tempfile.TemporaryDirectory() as tmp:
        prepare(tmp)
        prompt_wait(tmp)
        chat_wait(tmp)


if __name__ == "__main__":
    main()
