#!/usr/bin/env python3
"""What /A costs at start: the time from the door's start to the first byte
of its page (the page's clear, ESC "[2J"), for a remote adopt run (DOOR.SYS on
COM1:, the caller on a socket pair, step delay 0):

  - without /A;
  - with /A, the caller's terminal answering the probe at once (as a UTF-8
    terminal: the cursor moved one column);
  - with /A, a terminal that never answers (the probe's limit).

Prints minimum, median and maximum of each; asserts nothing.

    bench/probe_bench.py [path/to/vrasko] [runs]
"""
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from door_procs import find_program, make_node

PROBE = b"\x1b[6n\xc3\xa4\x1b[6n"
UTF8_ANSWER = b"\x1b[1;1R\x1b[1;2R"
PAGE = b"\x1b[2J"


def run_once(program, tmp, options, answer):
    """Milliseconds from start to the page's first byte; None if it never came."""
    board, caller = socket.socketpair()
    start = time.perf_counter()
    proc = subprocess.Popen([program, "MyDoor", "ADOPT", *options, "/D" + tmp],
                            stdin=board, stdout=board, stderr=subprocess.DEVNULL, cwd=tmp)
    board.close()
    received = b""
    answered = False
    took = None
    deadline = start + 10
    while took is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([caller], [], [], 1.0)
        if not ready:
            continue
        data = caller.recv(65536)
        if not data:
            break
        received += data
        if answer and not answered and PROBE in received:
            caller.sendall(answer)
            answered = True
        if PAGE in received:
            took = (time.perf_counter() - start) * 1000
    caller.sendall(b"\r")
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    caller.close()
    return took


def main():
    program = find_program(sys.argv[1] if len(sys.argv) > 1 else None)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    kinds = [
        ("without /A", [], None),
        ("/A, answered at once", ["/A"], UTF8_ANSWER),
        ("/A, never answered", ["/A"], None),
    ]
    print(f"program   {program}")
    print(f"runs      {runs} of each; ms from start to the page's first byte")
    with tempfile.TemporaryDirectory(prefix="vrasko-probe-bench-") as tmp:
        make_node(tmp)
        for name, options, answer in kinds:
            times = [t for t in (run_once(program, tmp, options, answer) for _ in range(runs))
                     if t is not None]
            if not times:
                print(f"{name:24} no page came")
                continue
            print(f"{name:24} min {min(times):7.2f}  median {statistics.median(times):7.2f}"
                  f"  max {max(times):7.2f}")


if __name__ == "__main__":
    main()
