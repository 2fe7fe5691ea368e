#!/usr/bin/env python3
"""The caller's line in a whole remote adopt run.

Runs the built program as a board would (DOOR.SYS on COM1:, the caller on a
socket pair, step delay 0, the caller's key sent at once) and prints: bytes
sent to the caller, the time from start to the caller's first byte, and,
under strace, the write calls on the line against the waits. Every write on
the line should be a full 4 KB block or a flush before a wait (a poll, a
status call that found nothing received, the end of the run). Prints
figures; asserts nothing.

    bench/line_bench.py [path/to/vrasko] [runs]
"""
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from door_procs import find_program, make_node

BLOCK = 4096


def run_once(program, tmp, prefix=(), env=None):
    """One run; returns (bytes to the caller, seconds to first byte, exit code)."""
    board, caller = socket.socketpair()
    start = time.perf_counter()
    proc = subprocess.Popen(
        [*prefix, program, "MyDoor", "ADOPT", "/D" + tmp],
        stdin=board, stdout=board, stderr=subprocess.DEVNULL, cwd=tmp, env=env)
    board.close()
    caller.sendall(b"\r")
    received = 0
    first = None
    deadline = start + 30
    while time.perf_counter() < deadline:
        ready, _, _ = select.select([caller], [], [], 1.0)
        if not ready:
            if proc.poll() is not None:
                break
            continue
        data = caller.recv(65536)
        if not data:
            break
        if first is None:
            first = time.perf_counter() - start
        received += len(data)
    try:
        code = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
    caller.close()
    return received, first, code


WRITE_RE = re.compile(r"^(?:\d+\s+)?(write|writev|sendto|sendmsg)\((\d+),.*\)\s+=\s+(-?\d+)")
WAIT_RE = re.compile(r"^(?:\d+\s+)?(poll|ppoll|select|pselect6|epoll_wait|epoll_pwait)\(")


def ensure_strace():
    if shutil.which("strace"):
        return True
    if os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-q", "strace"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return shutil.which("strace") is not None


def traced_run(program, tmp):
    log = os.path.join(tmp, "strace.log")
    prefix = ("strace", "-f", "-qq", "-o", log,
              "-e", "trace=write,writev,sendto,sendmsg,poll,ppoll,select,pselect6,"
                    "epoll_wait,epoll_pwait")
    # A sanitizer build's leak check cannot run under ptrace.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    received, _, code = run_once(program, tmp, prefix, env)
    writes = []
    waits = 0
    with open(log) as f:
        for line in f:
            m = WRITE_RE.match(line)
            if m and m.group(2) == "1":
                writes.append(int(m.group(3)))
            elif WAIT_RE.match(line):
                waits += 1
    return received, code, writes, waits


def main():
    program = find_program(sys.argv[1] if len(sys.argv) > 1 else None)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory(prefix="vrasko-line-bench-") as tmp:
        make_node(tmp)
        firsts = []
        sizes = set()
        codes = set()
        for _ in range(runs):
            received, first, code = run_once(program, tmp)
            sizes.add(received)
            codes.add(code)
            if first is not None:
                firsts.append(first * 1000)
        print(f"program            {program}")
        print(f"runs               {runs}, exit codes {sorted(codes)}")
        print(f"bytes to caller    {sorted(sizes)}")
        if firsts:
            print(f"first byte (ms)    min {min(firsts):.2f}  median {statistics.median(firsts):.2f}"
                  f"  max {max(firsts):.2f}")
        if not ensure_strace():
            print("strace not available: write calls not counted")
            return
        received, code, writes, waits = traced_run(program, tmp)
        full = sum(1 for n in writes if n == BLOCK)
        print(f"traced run         {received} bytes, exit code {code}")
        print(f"line write calls   {len(writes)}: {full} full 4 KB blocks "
              f"(of {received // BLOCK} possible), {len(writes) - full} flushes")
        print(f"write sizes        {writes}")
        print(f"waits (poll calls) {waits}")
        print(f"writes - waits - 4 KB blocks = {len(writes) - waits - received // BLOCK}"
              "  (a surplus is flushes by status calls and at the end)")


if __name__ == "__main__":
    main()
