#!/usr/bin/env python3
"""The built door side by side with the least a door can do.

The benchmark builds bench/minimal_door.c itself: "spin" wakes every 60 ms
and writes a 2-byte spinner step, "wait" sleeps until a key. Every figure
that has a yardstick is a ratio taken within one round, door and yardstick
running at the same time on the same machine; a run prints the min, median
and max over its rounds. Prints figures; asserts nothing.

  key      Enter at the prompt -> the first byte of the clear, the caller on a
           socket and on a pseudo-terminal, and the sysop's key with /S
           (percentiles over many starts, each key at a random moment of a
           spinner step); a caller's key in the chat -> its echo
  prompt   processor time at the key prompt over a window: doors on a socket
           against minimal spinners, and with /S, several copies of each
           started in turn and summed (one copy's share swings by a third
           from round to round with the phase of its timer against the
           machine's others); the spinner step
  idle     processor time and wake-ups a second in an idle chat, local and
           remote with /S, beside the minimal waiting program
  start    start -> first byte on a socket (door and minimal waiting program
           interleaved), timed by bench/first_byte.c, and the stripped
           program's size
  scale    100 doors each with a caller on a socket pair against 100 minimal
           spinners (started in turn), total processor time; then 1,000
           doors (or as many as the descriptor limit allows) started,
           waiting and ended

Each section's heading gives the machine's load average when it began.

Usage: bench/side_by_side.py [--program PATH] [--window S] [--rounds N]
                             [--copies N] [--samples N]
                             [--only key,prompt,idle,start,scale]
"""
import argparse
import os
import random
import resource
import select
import selectors
import socket
import statistics
import subprocess
import tempfile
import time

import door_procs as dp


def spread(values, unit="", digits=2):
    if not values:
        return "-"
    f = "%%.%df%s" % (digits, unit.replace("%", "%%"))
    return "min " + f % min(values) + "  median " + f % statistics.median(values) + \
        "  max " + f % max(values)


def percentiles(values):
    s = sorted(values)
    at = lambda q: s[min(len(s) - 1, int(q * len(s)))]
    return "median %.2f  p95 %.2f  max %.2f ms (%d keys)" % (
        statistics.median(s), at(0.95), s[-1], len(s))


def watch(runs, seconds):
    """Lets runs wait for seconds, draining their output; processor time
    (ns) and wake-ups of each over the window, and the caller's arrival
    times of spinner glyphs for the first."""
    sel = selectors.DefaultSelector()
    for i, run in enumerate(runs):
        for fd in run.got:
            sel.register(fd, selectors.EVENT_READ, (i, fd))
    cpu0 = [r.cpu_ns() for r in runs]
    wake0 = [r.wakeups() for r in runs]
    glyphs = []
    t0 = time.monotonic()
    while time.monotonic() - t0 < seconds:
        for key, _ in sel.select(0.5):
            i, fd = key.data
            data = runs[i].read(fd)
            runs[i].got[fd] = runs[i].got[fd][-4096:]
            if i == 0 and fd == runs[0].caller:
                now = time.monotonic()
                glyphs += [now for b in data if b in b"\\|/-"]
    elapsed = time.monotonic() - t0
    sel.close()
    cpu = [r.cpu_ns() - c for r, c in zip(runs, cpu0)]
    wakes = [r.wakeups() - w for r, w in zip(runs, wake0)]
    return elapsed, cpu, wakes, glyphs


def load():
    return "load %.2f" % os.getloadavg()[0]


def pct(ns, seconds):
    return 100.0 * ns / (seconds * 1e9)


def key_latency(program, minimal, node, samples):
    """Enter (or a chat key) -> the answer's first byte, in milliseconds."""
    def answer_ms(run, keys_fd, key, wanted, out_fd):
        run.drain()
        time.sleep(random.uniform(0, 0.06))  # any moment of a spinner step
        run.got[out_fd] = b""
        t = time.perf_counter()
        run.send(keys_fd, key)
        while wanted not in run.got[out_fd]:
            if not select.select([out_fd], [], [], 2)[0] or not run.read(out_fd):
                return None
        return 1000 * (time.perf_counter() - t)

    cases = {"door, caller on a socket": [], "door, caller on a pseudo-terminal": [],
             "door, sysop's key (/S)": [], "minimal spinner, socket": []}
    for _ in range(samples):
        run = dp.to_prompt(program, node)
        cases["door, caller on a socket"].append(answer_ms(run, run.caller, b"\r", dp.CLEAR, run.caller))
        run.finish()
        run = dp.to_prompt(program, node, line="pty")
        cases["door, caller on a pseudo-terminal"].append(
            answer_ms(run, run.caller, b"\r", dp.CLEAR, run.caller))
        run.finish()
        run = dp.to_prompt(program, node, sysop=True)
        cases["door, sysop's key (/S)"].append(answer_ms(run, run.sysop, b"\r", dp.CLEAR, run.caller))
        run.finish()
        run = dp.start(minimal, node, ["spin"])
        run.read_until(run.caller, b"\x1b[0m", raw=True)
        cases["minimal spinner, socket"].append(answer_ms(run, run.caller, b"\r", dp.CLEAR, run.caller))
        run.finish()
    print("key: Enter at the prompt -> first byte of the clear (goal: median <= 1 ms, p95 <= 3 ms; %s)"
          % load())
    for name, values in cases.items():
        values = [v for v in values if v is not None]
        print("  %-36s %s" % (name, percentiles(values) if values else "no answer"))
    run = dp.to_chat(program, node)
    echoes = []
    for i in range(samples):
        ch = b"abcdefghij"[i % 10:i % 10 + 1]
        echoes.append(answer_ms(run, run.caller, ch, ch, run.caller))
        time.sleep(0.2)  # let the wait grow quiet again
    run.send(run.sysop, dp.ALT_C)
    run.finish()
    echoes = [v for v in echoes if v is not None]
    print("  %-36s %s" % ("door, caller's key in the chat -> echo", percentiles(echoes)))


def prompt_and_idle(program, minimal, node, window, rounds, copies, parts):
    """Both windows at once in each round: doors and yardsticks side by side,
    each kind's processor time summed over its copies."""
    ratio, ratio_s, door_pct, min_pct, steps = [], [], [], [], []
    idle = {"local chat": ([], []), "remote chat with /S": ([], []), "minimal wait": ([], [])}
    heading = load()
    for _ in range(rounds):
        runs, names = [], []
        if "prompt" in parts:
            for _ in range(copies):
                runs += [dp.to_prompt(program, node), dp.start(minimal, node, ["spin"]),
                         dp.to_prompt(program, node, sysop=True)]
                names += ["door", "minimal spin", "door /S"]
        if "idle" in parts:
            runs += [dp.to_chat(program, node, sysop=False, local=True), dp.to_chat(program, node),
                     dp.start(minimal, node, ["wait"])]
            names += ["local chat", "remote chat with /S", "minimal wait"]
        time.sleep(1.0)  # past the chat's opening and the first slices
        for run in runs:
            run.drain()
        elapsed, cpu, wakes, glyphs = watch(runs, window)
        by = {}
        for name, c, w in zip(names, cpu, wakes):
            total = by.setdefault(name, [0, 0])
            total[0] += c
            total[1] += w
        if "prompt" in parts:
            ratio.append(by["door"][0] / by["minimal spin"][0])
            ratio_s.append(by["door /S"][0] / by["minimal spin"][0])
            door_pct.append(pct(by["door"][0] / copies, elapsed))
            min_pct.append(pct(by["minimal spin"][0] / copies, elapsed))
            steps += [1000 * (b - a) for a, b in zip(glyphs, glyphs[1:])]
        for name in idle:
            if name in by:
                idle[name][0].append(pct(by[name][0], elapsed))
                idle[name][1].append(by[name][1] / elapsed)
        for name, run in zip(names, runs):
            if "chat" in name:
                run.send(run.caller if name == "local chat" else run.sysop, dp.ALT_C)
            run.finish()
    if "prompt" in parts:
        print("prompt: %d rounds of %.0f s, %d doors and %d minimal spinners side by side (%s)"
              % (rounds, window, copies, copies, heading))
        print("  door / minimal spinner, socket       %s  (goal <= 1.15)" % spread(ratio))
        print("  door with /S / minimal spinner       %s  (goal <= 1.4)" % spread(ratio_s))
        print("  a door, %% of a core                  %s" % spread(door_pct, "%", 4))
        print("  a minimal spinner, %% of a core       %s" % spread(min_pct, "%", 4))
        print("  spinner step                         %s" % spread(steps, " ms", 1))
    if "idle" in parts:
        print("idle: %d rounds of %.0f s in an idle chat (goal <= 0.005%% of a core, "
              "<= 1 wake-up a second; %s)" % (rounds, window, heading))
        for name, (cpus, wakes) in idle.items():
            print("  %-22s %s\n  %-22s %s" % (name, spread(cpus, "%", 4), "", spread(wakes, " wake-ups/s")))


def start_figures(program, minimal, node, samples):
    starter = dp.build_c(node, "first_byte")

    def first_byte_ms(path, words):
        out = subprocess.run([starter, path] + words, cwd=node, capture_output=True, text=True,
                             check=True).stdout
        return float(out)

    heading = load()
    door, least = [], []
    for _ in range(samples):
        door.append(first_byte_ms(program, dp.door_words(node)))
        least.append(first_byte_ms(minimal, ["wait"]))
    door = [v for v in door if v >= 0]
    least = [v for v in least if v >= 0]
    print("start -> first byte on a socket, %d starts each, interleaved (goal: median <= 3 ms; %s)"
          % (samples, heading))
    print("  door                    %s" % spread(door, " ms"))
    print("  minimal waiting program %s" % spread(least, " ms"))
    print("  door / minimal, median  %.2f" % (statistics.median(door) / statistics.median(least)))
    stripped = os.path.join(node, "vrasko.stripped")
    subprocess.run(["strip", "-o", stripped, program], check=True)
    print("stripped program: %d bytes (%.1f KB; goal <= 110 KB)" % (
        os.path.getsize(stripped), os.path.getsize(stripped) / 1024))


def doors_at_prompt(program, node, count, beside=None):
    """count doors started at once, each with a caller on a socket pair, and
    waited for until every one shows its prompt; those that came up (and the
    runs beside() started after each door, when given)."""
    runs, others = [], []
    try:
        for _ in range(count):
            runs.append(dp.start(program, node, dp.door_words(node)))
            if beside is not None:
                others.append(beside())
    except OSError as e:
        print("  stopped starting at %d doors: %s" % (len(runs), e))
    sel = selectors.DefaultSelector()
    for run in runs:
        sel.register(run.caller, selectors.EVENT_READ, run)
    waiting = len(runs)
    end = time.monotonic() + 60 + count * 0.5
    while waiting and time.monotonic() < end:
        for key, _ in sel.select(1.0):
            run = key.data
            data = run.read(run.caller)
            if dp.PROMPT in run.got[run.caller] or not data:
                sel.unregister(run.caller)
                waiting -= 1
            run.got[run.caller] = run.got[run.caller][-64:]
    sel.close()
    return (runs, others) if beside is not None else runs


def scale(program, minimal, node, window, rounds, thousand):
    ratio = []
    print("scale: 100 doors and 100 minimal spinners (%s)" % load())
    for _ in range(rounds):
        doors, spinners = doors_at_prompt(program, node, 100,
                                          lambda: dp.start(minimal, node, ["spin"]))
        time.sleep(1.0)
        elapsed, cpu, _, _ = watch(doors + spinners, window)
        ratio.append(sum(cpu[:100]) / sum(cpu[100:]))
        door_total = pct(sum(cpu[:100]), elapsed)
        for run in doors + spinners:
            run.finish()
        print("  round: 100 doors %.2f%% of a core, 100 minimal spinners %.2f%%" % (
            door_total, pct(sum(cpu[100:]), elapsed)))
    print("scale: 100 doors / 100 minimal spinners, total processor time  %s  (goal <= 1.15)"
          % spread(ratio))

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = thousand + 64  # one descriptor here for each door's caller
    if soft < want:
        soft = min(hard, want) if hard != resource.RLIM_INFINITY else want
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    count = min(thousand, soft - 64)
    heading = load()
    t = time.monotonic()
    doors = doors_at_prompt(program, node, count)
    started = time.monotonic() - t
    elapsed, cpu, wakes, _ = watch(doors, window)
    rss = 0
    for run in doors:
        with open("/proc/%d/smaps_rollup" % run.pid) as f:
            rss += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
    t = time.monotonic()
    codes = [run.finish() for run in doors]
    ended = time.monotonic() - t
    print("scale: %d doors (descriptor limit %d; %s) at their prompts: started in %.1f s, "
          "%.2f%% of a core together over %.0f s, %.1f wake-ups/s each, %.1f MB proportional memory "
          "in all; ended in %.1f s, %d with exit code 0" % (
              len(doors), soft, heading, started, pct(sum(cpu), elapsed), elapsed,
              sum(wakes) / elapsed / max(1, len(doors)), rss / 1024, ended, codes.count(0)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--window", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--copies", type=int, default=10)
    parser.add_argument("--samples", type=int, default=30)
    parser.add_argument("--thousand", type=int, default=1000)
    parser.add_argument("--only", default="key,prompt,idle,start,scale")
    args = parser.parse_args()
    program = dp.find_program(args.program)
    parts = args.only.split(",")
    print("program: %s" % program)
    print("machine: %s, %d cores, load %.2f" % (cpu_model(), os.cpu_count(), os.getloadavg()[0]))
    with tempfile.TemporaryDirectory(prefix="vrasko-side-") as node:
        dp.make_node(node)
        minimal = dp.build_minimal(node)
        if "key" in parts:
            key_latency(program, minimal, node, args.samples)
        if "prompt" in parts or "idle" in parts:
            prompt_and_idle(program, minimal, node, args.window, args.rounds, args.copies, parts)
        if "start" in parts:
            start_figures(program, minimal, node, args.samples)
        if "scale" in parts:
            scale(program, minimal, node, args.window, args.rounds, args.thousand)


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown processor"


if __name__ == "__main__":
    main()
