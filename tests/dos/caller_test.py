#!/usr/bin/env python3
"""A caller on DOSBox's emulated modem, through the test FOSSIL driver.

One DOSBox session (serial1 a modem listening on a free local port) runs seven
calls as a board would: BOARD A answers, VRASKO.EXE runs for the caller with
a DOOR.SYS naming COM1: at 19200 (or a DOOR32.SYS of comm type 1 on COM 1)
and a step delay of 0, and FOSSIL L writes the driver's last calls. This
script is the caller:

  same    the caller presses Enter as soon as the door's first byte arrives
  thanks  (long before the prompt, so no spinner glyph depends on timing) and
  error   must receive, byte for byte, what the Linux program sends a caller
          on a socket pair for the same words: the adopt screen, the thanks
          screen with the sample user list, the command-line error screen
          (whose pages the Linux program's own tests hold on both kinds of
          terminals); the exit flushes before it releases. The modem's RING
          and CONNECT go to the DOS side only, where BOARD A takes them, so
          the caller's first byte is the door's.
  door32  the adopt call again with DOOR32.SYS (comm type 1, COM 1, which
          the driver serves as its port 0): the Linux program's bytes for
          DOOR.SYS, the same exit.
  utf8    the adopt call with /U (a caller on a UTF-8 terminal): the Linux
          program's bytes with /U, every CP437 glyph as UTF-8.
  bar   the caller hangs up at the first bar step; the door ends at the
        prompt with exit code 0 and its exit sends nothing (purge, release).
  alth  the sysop's ALT-H waits in the keyboard buffer; at the prompt the
        door drops DTR, the caller sees the line close, exit code 0.

    tests/dos/caller_test.py [path/to/linux/vrasko]

Every wait is bounded; DOSBox is killed when the session overruns.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STEP_WAIT = 60  # seconds for any one step of a call (a screen is ~14 s at 19200)
SESSION_WAIT = 60  # for the batch to end once the calls are over
FINAL_RESET = b"\x1b[0m"
SPINNER_PLACE = b"\x1b[23;54H"
# The spinner's turns before the key: the error screen has no bar, so the
# Linux program's first byte leaves with the first turn, and how many turns a
# caller sees is timing, not content.
SPINNER_TURNS = re.compile(rb"(\x1b\[23;54H)(?:[\\|/-]\x08)*\x08")
# The calls a caller answers on the first byte, with the door's words for each.
SAME_CALLS = {
    "SAME": ["MyDoor", "ADOPT"],
    "DOOR32": ["MyDoor", "ADOPT"],
    "THANKS": ["MyDoor", "THANKS", "users.txt"],
    "ERROR": ["MyDoor", "NOPE"],
    "UTF8": ["MyDoor", "ADOPT", "/U"],
}
CALLS = ("SAME", "DOOR32", "THANKS", "ERROR", "UTF8", "BAR", "ALTH")
USERS = os.path.join(ROOT, "examples", "users.txt")


def linux_program():
    if len(sys.argv) > 1:
        return os.path.abspath(sys.argv[1])
    for d in ("build-debug", "build"):
        p = os.path.join(ROOT, d, "vrasko")
        if os.access(p, os.X_OK):
            return p
    sys.exit("no built Linux program (build-debug/vrasko or build/vrasko); give its path")


def config_text(kind=b"DOOR.SYS"):
    with open(os.path.join(ROOT, "examples", "vrasko.cfg"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[2] = kind
    lines[5] = b"0"  # line 6: no pause between bar steps
    return b"\r\n".join(lines)


DOOR_SYS = b"".join(
    line + b"\r\n"
    for line in (b"COM1:", b"19200", b"8", b"1", b"19200", b"Y", b"Y", b"Y", b"Y", b"Ada Byte",
                 b"Town", b"555", b"555", b"secret", b"100", b"5", b"3600", b"60", b"60", b"GR"))

# The same caller as a board of today writes it: serial, COM 1, ANSI.
DOOR32_SYS = b"".join(
    line + b"\r\n"
    for line in (b"1", b"1", b"19200", b"Some BBS", b"7", b"Ada Byte", b"ada", b"100", b"60",
                 b"1", b"1"))


def receive(sock, deadline, until=None):
    """Bytes until the peer closes (or `until` has arrived); None on time-out."""
    got = b""
    while time.monotonic() < deadline:
        sock.settimeout(max(0.05, min(1.0, deadline - time.monotonic())))
        try:
            data = sock.recv(65536)
        except socket.timeout:
            continue
        except ConnectionResetError:
            return got
        if not data:
            return got
        got += data
        if until is not None and until in got:
            return got
    return None


def receive_some(sock, deadline):
    while time.monotonic() < deadline:
        sock.settimeout(max(0.05, min(1.0, deadline - time.monotonic())))
        try:
            data = sock.recv(65536)
        except socket.timeout:
            continue
        return data or None
    return None


def answer_on_first_byte(sock, deadline):
    """Enter as soon as the first byte arrives, then everything to the end."""
    first = receive_some(sock, deadline)
    if first is None:
        return None
    sock.sendall(b"\r")
    rest = receive(sock, deadline)
    return None if rest is None else first + rest


def linux_stream(program, tmp, name):
    node = os.path.join(tmp, "linux-" + name)
    os.mkdir(node)
    with open(os.path.join(node, "vrasko.cfg"), "wb") as f:
        f.write(config_text())
    with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
        f.write(DOOR_SYS)
    subprocess.run(["cp", USERS, os.path.join(node, "users.txt")], check=True)
    board, caller = socket.socketpair()
    proc = subprocess.Popen([program] + SAME_CALLS[name] + ["/D" + node], stdin=board, stdout=board,
                            stderr=subprocess.DEVNULL, cwd=node)
    board.close()
    stream = answer_on_first_byte(caller, time.monotonic() + STEP_WAIT)
    caller.close()
    try:
        code = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
    return stream, code


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def exit_code_batch():
    # DOSBox redirects before it tests an IF, so each code has its own label.
    out = ["@echo off"]
    out += ["if errorlevel %d goto e%d" % (n, n) for n in range(255, 0, -1)]
    out += ["echo 0> %1", "goto end"]
    for n in range(255, 0, -1):
        out += [":e%d" % n, "echo %d> %%1" % n, "goto end"]
    out.append(":end")
    return out


def dos_drive(tmp):
    drive = os.path.join(tmp, "c")
    os.makedirs(os.path.join(drive, "NODE"))
    subprocess.run(["cp", os.path.join(ROOT, "build-dos", "VRASKO.EXE"),
                    os.path.join(ROOT, "build-dos", "caller", "FOSSIL.COM"),
                    os.path.join(ROOT, "build-dos", "caller", "BOARD.COM"), drive], check=True)
    with open(os.path.join(drive, "NODE", "DOOR.SYS"), "wb") as f:
        f.write(DOOR_SYS)
    run = ["@echo off", "\\FOSSIL"]
    for name in CALLS:
        os.mkdir(os.path.join(drive, name))
        drop = "NODE"
        with open(os.path.join(drive, name, "VRASKO.CFG"), "wb") as f:
            f.write(config_text(b"DOOR32.SYS" if name == "DOOR32" else b"DOOR.SYS"))
        if name == "DOOR32":
            drop = name
            with open(os.path.join(drive, name, "DOOR32.SYS"), "wb") as f:
                f.write(DOOR32_SYS)
        subprocess.run(["cp", USERS, os.path.join(drive, name, "USERS.TXT")], check=True)
        # DIAL.NOW tells the caller that the board is about to answer.
        run += ["cd \\" + name, "echo.> DIAL.NOW", "\\BOARD A", "call \\EL.BAT ANSWER.EL"]
        if name == "ALTH":
            run.append("\\BOARD K")
        words = " ".join(SAME_CALLS.get(name, SAME_CALLS["SAME"]))
        run += ["\\VRASKO %s /DC:\\%s" % (words, drop), "call \\EL.BAT DOOR.EL",
                "\\FOSSIL L > CALLS.TXT"]
        if name in SAME_CALLS:
            run += ["\\BOARD H", "call \\EL.BAT HANGUP.EL"]
    for name, lines in (("EL.BAT", exit_code_batch()), ("RUN.BAT", run)):
        with open(os.path.join(drive, name), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
    return drive


def start_dosbox(tmp, drive, port):
    conf = os.path.join(tmp, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(f"""[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
cycles=max
[mixer]
nosound=true
[serial]
serial1=modem listenport:{port}
[autoexec]
mount c "{drive}"
c:
call RUN.BAT
exit
""")
    env = dict(os.environ, HOME=tmp, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with open(os.path.join(tmp, "dosbox.log"), "wb") as log:
        return subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], stdout=log,
                                stderr=subprocess.STDOUT, env=env)


def dial(port, marker, deadline):
    """Calls once the board is ready to answer; None when it never is."""
    while not os.path.exists(marker):
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)
    while time.monotonic() < deadline:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except OSError:
            time.sleep(0.2)
    return None


def run_calls(port, drive):
    """The calls in order; each is the bytes received or None on time-out."""
    got = {}
    talk = {name: answer_on_first_byte for name in SAME_CALLS}
    talk["BAR"] = lambda sock, deadline: receive(sock, deadline, until=b"Waiting: ")
    talk["ALTH"] = receive
    for call in CALLS:
        sock = dial(port, os.path.join(drive, call, "DIAL.NOW"), time.monotonic() + STEP_WAIT)
        if sock is None:
            return got
        with sock:
            got[call] = talk[call](sock, time.monotonic() + STEP_WAIT)
    return got


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def calls_log(path):
    """The driver's last calls: (function, AL in, AH out, AL out)."""
    text = read_file(path)
    if text is None:
        return []
    return [tuple(int(x, 16) for x in line.split()) for line in text.decode().splitlines()
            if line.strip()]


def sent_bytes(calls):
    return bytes(al for fn, al, _, _ in calls if fn == 0x01)


def ends_without_carrier(calls):
    """The prompt's carrier test and the exit's both find no carrier, then
    purge and release: the exit sends nothing."""
    tail = calls[-4:]
    return (len(tail) == 4 and [c[0] for c in tail] == [0x03, 0x03, 0x09, 0x05]
            and not tail[0][3] & 0x80 and not tail[1][3] & 0x80)


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return "at byte %d of %d/%d: DOS %r, Linux %r" % (n, len(a), len(b), a[max(0, n - 40):n + 40],
                                                      b[max(0, n - 40):n + 40])


def main():
    program = linux_program()
    # The door with FOSSIL.COM and BOARD.COM (build-dos/caller).
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "build-dos.sh"), "--tests"], check=True,
                   stdout=subprocess.DEVNULL)
    failures = []

    def check(ok, call, what):
        if not ok:
            failures.append("%s: %s" % (call, what))

    with tempfile.TemporaryDirectory() as tmp:
        streams = {name: linux_stream(program, tmp, name) for name in SAME_CALLS}
        for name, (stream, code) in streams.items():
            check(stream is not None and stream.endswith(FINAL_RESET), "linux " + name,
                  "%s sent no whole run ending in ESC [0m (%s bytes, exit code %s)" %
                  (program, None if stream is None else len(stream), code))
        linux = streams["SAME"][0]

        drive = dos_drive(tmp)
        port = free_port()
        dosbox = start_dosbox(tmp, drive, port)
        try:
            got = run_calls(port, drive)
            # After a call that failed, the session is not waited out.
            complete = all(got.get(call) is not None for call in CALLS)
            try:
                dosbox.wait(timeout=SESSION_WAIT if complete else 5)
            except subprocess.TimeoutExpired:
                failures.append("DOSBox did not end in time")
        finally:
            if dosbox.poll() is None:
                dosbox.kill()
                dosbox.wait()

        def exit_code(call, name):
            text = read_file(os.path.join(drive, call, name))
            return None if text is None else text.decode().strip()

        for call in CALLS:
            check(exit_code(call, "ANSWER.EL") == "0", call, "BOARD A did not answer")
            check(exit_code(call, "DOOR.EL") == "0",
                  call, "door exit code %s" % exit_code(call, "DOOR.EL"))
            check(got.get(call) is not None, call, "the caller's wait timed out")
        calls = {call: calls_log(os.path.join(drive, call, "CALLS.TXT")) for call in CALLS}

        for name in SAME_CALLS:
            dos, linux_own = got.get(name), streams[name][0]
            if dos is not None and linux_own is not None:
                dos, linux_own = (SPINNER_TURNS.sub(lambda m: m.group(1) + b"\x08", b)
                                  for b in (dos, linux_own))
                check(dos == linux_own, name,
                      "the stream differs " + first_difference(dos, linux_own))
            check([c[0] for c in calls[name][-3:]] == [0x01, 0x08, 0x05] and
                  sent_bytes(calls[name]).endswith(FINAL_RESET), name,
                  "the exit did not send ESC [0m, flush and release")
            check(exit_code(name, "HANGUP.EL") == "0", name, "BOARD H could not hang up")

        check(SPINNER_PLACE in sent_bytes(calls["BAR"]), "BAR", "the door did not reach the prompt")
        check(ends_without_carrier(calls["BAR"]), "BAR",
              "the exit after the hang-up: %s" % calls["BAR"][-4:])

        alth = got.get("ALTH")
        if alth is not None and linux is not None:
            check(linux.startswith(alth) and b"To continue" in alth, "ALTH",
                  "the caller's bytes are not the run up to the prompt " +
                  first_difference(alth, linux))
        dtr = [i for i, c in enumerate(calls["ALTH"]) if c[:2] == (0x06, 0x00)]
        check(bool(dtr) and all(c[0] == 0x03 for c in calls["ALTH"][dtr[-1] + 1:-4]) and
              ends_without_carrier(calls["ALTH"]), "ALTH",
              "ALT-H did not drop DTR and end: %s" % calls["ALTH"][-6:])

        if failures:
            print("DOS caller tests FAILED")
            for f in failures:
                print("  " + f)
            # Without the modem's echo of the door's output after a hang-up.
            log = read_file(os.path.join(tmp, "dosbox.log")).decode(errors="replace")
            noise = ("Command sent to modem", "FIFO Overflow", "Modem response: ERROR")
            lines = [line for line in log.splitlines()
                     if line.strip() and not line.startswith(noise)]
            print("DOSBox's log:\n" + "\n".join(lines[-40:]))
            return 1
    print("DOS caller tests passed: the same %s bytes from VRASKO.EXE as from %s; "
          "ALT-H closed the line after %d" %
          ("/".join(str(len(streams[name][0])) for name in SAME_CALLS),
           os.path.relpath(program, ROOT), len(alth)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
