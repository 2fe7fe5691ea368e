#!/usr/bin/python3
"""The Windows program under Wine, end to end.

  start-up  the help (/?) on standard output and the start-up errors (no
            configuration, a bad line 3, no DOOR32.SYS) on standard error,
            each line exactly, with exit code 1: no console is attached, so
            the page is shown nowhere and the lines go where the Linux
            program's rule sends them.
  key       board.exe hands the door a TCP connection of this script's
            (DOOR32.SYS comm type 2); at the door's first byte the caller
            sends a telnet request and Enter. The caller must receive
            exactly the Linux program's bytes for the same files on a
            handed-down socket (telnet answers and the spinner's turns
            aside, which timing places), the answer to the request once,
            exit code 0, then the board's own line on the same socket.
  bar       the caller hangs up during the bar: exit code 0.
  no line   a handle that is a file or a pipe: the FOSSIL message, exit
            code 1, nothing written to the handle; so for a number that
            is no handle.
  package   the zip: its names, CR LF in its texts, its program runs /?.
  local     local mode in a terminal (tmux, 80x25): the name typed at the
            log-in, the adopt page on the console window as the expected
            page has it, the status line, Enter ends the door with 0; Ctrl-C
            at the log-in ends it with 130.
  console   the board and the door in that terminal, a TCP caller: the page
            and the status line on the console, the sysop's ALT-H ends the
            door with 0 and the hang-up line, no attribute reset is sent,
            the board writes on afterwards.

    tests/win/win_e2e.py BUILD-WINDOWS-DIR LINUX-PROGRAM ZIP

Runs with the WINEPREFIX and WINEDEBUG the caller set (run-win-tests.sh).
Every run is bounded; a run that overruns fails.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_WAIT = 60
BOARD_AFTER = b"BOARD AFTER THE DOOR\r\n"
# DO ECHO: the door, which echoes, agrees with WILL ECHO.
TELNET_REQUEST = b"\xff\xfd\x01"
TELNET_ANSWER = b"\xff\xfb\x01"
KEY = TELNET_REQUEST + b"\r"
# The spinner's turns before the key: how many a caller sees is timing.
SPINNER_TURNS = re.compile(rb"(\x1b\[23;54H)(?:[\\|/-]\x08)*\x08")
NO_FOSSIL = b"You need a FOSSIL DRIVER to run this DOOR!"

HELP = [b"         Welkmarra Version 1.0", b"         ---------------------", b" ",
        b"/?   - This screen ", b"/B#  - Sets the locked baud rate to #, ex. vrasko.exe /B57600 ",
        b"/D?  - Path to where the Drop file is found, ex. vrasko.exe /Dc:\\bbs ",
        b"/L   - Local Mode ", b"/Nx  - x is the node number, ex. glinn.exe /N1 ",
        b"/Hx  - Used for passing a hot OS/2 com handle to door"]

failures = []


def fail(case, why):
    failures.append(case)
    print(f"FAIL {case}: {why}")


def lines(*texts):
    return b"".join(t + b"\r\n" for t in texts)


def config_text(changes=None):
    """The sample configuration with lines replaced ({number: bytes})."""
    with open(os.path.join(ROOT, "examples", "vrasko.cfg"), "rb") as f:
        cfg = f.read().split(b"\r\n")
    for number, text in (changes or {}).items():
        cfg[number - 1] = text
    return b"\r\n".join(cfg)


def node_dir(base, name, changes=None, config=True):
    d = os.path.join(base, name)
    os.makedirs(d)
    if config:
        with open(os.path.join(d, "vrasko.cfg"), "wb") as f:
            f.write(config_text(changes))
    return d


def run_wine(exe, words, cwd):
    return subprocess.run(["wine", exe] + words, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=RUN_WAIT)


def check_run(case, result, code, out, err):
    if result.returncode != code:
        fail(case, f"exit code {result.returncode}, expected {code}")
    if result.stdout != out:
        fail(case, f"standard output {result.stdout!r}, expected {out!r}")
    if result.stderr != err:
        fail(case, f"standard error {result.stderr!r}, expected {err!r}")


def start_up_cases(exe, base):
    check_run("help", run_wine(exe, ["/?"], node_dir(base, "help", config=False)), 1,
              lines(*HELP), b"")
    check_run("no configuration",
              run_wine(exe, ["MyDoor", "ADOPT"], node_dir(base, "nocfg", config=False)), 1, b"",
              lines(b"", b"HEY! Can't Load \"vrasko.cfg\", which is the Config File!"))
    check_run("bad line 3",
              run_wine(exe, ["MyDoor", "ADOPT"], node_dir(base, "badkind", {3: b" door.sis "})), 1,
              b"", lines(b"The Drop file type you specified, \"DOOR.SIS\", is not valid!",
                         b"Valid types are: LOCAL, DOOR.SYS and DORINFO.DEF."))
    empty = node_dir(base, "nodrop32", {3: b"DOOR32.SYS"})
    os.makedirs(os.path.join(empty, "EMPTY"))
    check_run("no DOOR32.SYS", run_wine(exe, ["MyDoor", "ADOPT", "/DEMPTY"], empty), 1, b"",
              lines(b"", b"HEY! DOOR32.SYS Can't be opened for input!"))


def door32_sys(handle):
    return lines(b"2", str(handle).encode(), b"38400", b"Test BBS", b"17", b"Ada Byte", b"ada",
                 b"50", b"45", b"1", b"3")


def normalised(stream):
    return SPINNER_TURNS.sub(rb"\1", stream.replace(TELNET_ANSWER, b""))


def read_all(sock, deadline, stop=None):
    data = b""
    while time.monotonic() < deadline and (stop is None or stop not in data):
        sock.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            chunk = sock.recv(65536)
        except (socket.timeout, ConnectionResetError):
            break
        if not chunk:
            break
        data += chunk
    return data


def linux_caller_bytes(program, base):
    """What the Linux program sends a caller on a handed-down socket, the
    key and its telnet request sent at the first byte."""
    node = node_dir(base, "linux", {3: b"DOOR32.SYS", 6: b"0"})
    ours, theirs = socket.socketpair()
    with open(os.path.join(node, "DOOR32.SYS"), "wb") as f:
        f.write(door32_sys(theirs.fileno()))
    door = subprocess.Popen([program, "MyDoor", "ADOPT"], cwd=node, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=[theirs.fileno()])
    theirs.close()
    deadline = time.monotonic() + RUN_WAIT
    ours.settimeout(RUN_WAIT)
    data = ours.recv(65536)
    ours.sendall(KEY)
    data += read_all(ours, deadline)
    door.wait(timeout=RUN_WAIT)
    ours.close()
    return data, door.returncode


def start_board(exe, board, node, mode, words):
    port_file = os.path.join(node, "port.txt")
    proc = subprocess.Popen(["wine", board, mode, "port.txt", ".", exe] + words, cwd=node,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    deadline = time.monotonic() + RUN_WAIT
    while mode == "socket" and time.monotonic() < deadline:
        try:
            with open(port_file) as f:
                text = f.read()
            if text.endswith("\n"):
                return proc, socket.create_connection(("127.0.0.1", int(text)), timeout=RUN_WAIT)
        except FileNotFoundError:
            pass
        time.sleep(0.1)
    return proc, None


def board_cases(exe, board, program, base):
    want, code = linux_caller_bytes(program, base)
    if code != 0 or want.count(TELNET_ANSWER) != 1:
        fail("key", f"the Linux program's run: exit code {code}, {want.count(TELNET_ANSWER)} answers")

    node = node_dir(base, "key", {3: b"DOOR32.SYS", 6: b"0"})
    proc, caller = start_board(exe, board, node, "socket", ["MyDoor", "ADOPT"])
    got = b""
    if caller is not None:
        deadline = time.monotonic() + RUN_WAIT
        got = caller.recv(65536)
        caller.sendall(KEY)
        got += read_all(caller, deadline, stop=BOARD_AFTER)
        caller.close()
    out, err = proc.communicate(timeout=RUN_WAIT)
    if not got.endswith(BOARD_AFTER):
        fail("key", f"the board's line did not follow the door: {got[-80:]!r}")
    got = got[:-len(BOARD_AFTER)] if got.endswith(BOARD_AFTER) else got
    if got.count(TELNET_ANSWER) != 1:
        fail("key", f"{got.count(TELNET_ANSWER)} answers to the telnet request")
    if normalised(got) != normalised(want):
        fail("key", f"the caller's bytes differ from the Linux program's: {len(got)} against "
             f"{len(want)}")
    if out != b"exit 0\r\n" and out != b"exit 0\n":
        fail("key", f"board: {out!r} {err!r}")

    node = node_dir(base, "bar", {3: b"DOOR32.SYS", 6: b"20"})
    proc, caller = start_board(exe, board, node, "socket", ["MyDoor", "ADOPT"])
    if caller is not None:
        caller.recv(65536)
        caller.close()
    out, err = proc.communicate(timeout=RUN_WAIT)
    if out.split() != [b"exit", b"0"]:
        fail("bar", f"board: {out!r} {err!r}")

    for mode in ("file", "pipe"):
        node = node_dir(base, mode, {3: b"DOOR32.SYS"})
        proc, _ = start_board(exe, board, node, mode, ["MyDoor", "ADOPT"])
        out, err = proc.communicate(timeout=RUN_WAIT)
        if out.split() != [b"untouched", b"exit", b"1"] or err != lines(b"", NO_FOSSIL):
            fail(f"no line ({mode})", f"board: {out!r} {err!r}")
    node = node_dir(base, "nohandle", {3: b"DOOR32.SYS"})
    with open(os.path.join(node, "DOOR32.SYS"), "wb") as f:
        f.write(door32_sys(4242))
    check_run("no line (no handle)", run_wine(exe, ["MyDoor", "ADOPT"], node), 1, b"",
              lines(b"", NO_FOSSIL))


def expected_rows(page_name):
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    from compare_page import load_expected  # noqa: E402
    page = load_expected(os.path.join(ROOT, "tests", "fixtures", "pages", page_name))
    return [bytes(ch or 0x20 for ch in row).decode("cp437").rstrip() for row in page["chars"]]


class TmuxRun:
    """The door run in a terminal of tmux's at 80x25, as a sysop runs it."""

    runs = 0

    def __init__(self, node, words):
        TmuxRun.runs += 1
        self.server = ["tmux", "-L", f"vrasko-win-{os.getpid()}-{TmuxRun.runs}"]
        self.exit_file = os.path.join(node, "exit.txt")
        env = " ".join(f"{k}={os.environ.get(k, '')}" for k in ("WINEPREFIX", "WINEDEBUG"))
        # The pane stays after the run, so its last page can be read.
        command = f"cd {node} && {env} wine {words} > run.out; echo $? > exit.txt; sleep 60"
        subprocess.run(self.server + ["new-session", "-d", "-x", "80", "-y", "25", command],
                       check=True)

    def screen(self):
        shown = subprocess.run(self.server + ["capture-pane", "-p", "-t", "0"],
                               capture_output=True)
        return shown.stdout.decode("utf-8", "replace").split("\n")

    def wait_for(self, case, text):
        deadline = time.monotonic() + RUN_WAIT
        while time.monotonic() < deadline:
            rows = self.screen()
            if any(text in row for row in rows):
                return rows
            time.sleep(0.2)
        fail(case, f"{text!r} never showed: {self.screen()}")
        return None

    def keys(self, *keys):
        subprocess.run(self.server + ["send-keys", "-t", "0"] + list(keys), check=True)

    def exit_code(self):
        deadline = time.monotonic() + RUN_WAIT
        while time.monotonic() < deadline:
            if os.path.exists(self.exit_file):
                with open(self.exit_file) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return text.strip()
            time.sleep(0.2)
        return "none"

    def close(self):
        subprocess.run(self.server + ["kill-server"], capture_output=True)


def local_case(exe, base):
    run = TmuxRun(node_dir(base, "local", {6: b"0"}), f"{exe} MyDoor ADOPT /L")
    try:
        if run.wait_for("local", "Enter your name") is None:
            return
        run.keys("Ada Byte", "Enter")
        rows = run.wait_for("local", "To continue")
        if rows is None:
            return
        want = expected_rows("adopt.page")
        for number in range(1, 23):
            if rows[number - 1].rstrip() != want[number - 1]:
                fail("local", f"row {number}: {rows[number - 1]!r}, expected {want[number - 1]!r}")
                break
        if "Ada Byte" not in rows[24] or "Node #1" not in rows[24]:
            fail("local", f"status line: {rows[24]!r}")
        run.keys("Enter")
        if run.exit_code() != "0":
            fail("local", f"exit code {run.exit_code()}")
    finally:
        run.close()
    # Ctrl-C at the log-in ends the door in order, with 130.
    run = TmuxRun(node_dir(base, "ctrlc"), f"{exe} MyDoor ADOPT /L")
    try:
        if run.wait_for("local Ctrl-C", "Enter your name") is not None:
            run.keys("C-c")
            if run.exit_code() != "130":
                fail("local Ctrl-C", f"exit code {run.exit_code()}")
    finally:
        run.close()


def remote_console_case(exe, board, base):
    node = node_dir(base, "console", {3: b"DOOR32.SYS", 6: b"0"})
    run = TmuxRun(node, f"{board} socket port.txt . {exe} MyDoor ADOPT")
    caller = None
    try:
        port_file = os.path.join(node, "port.txt")
        deadline = time.monotonic() + RUN_WAIT
        while not caller and time.monotonic() < deadline:
            if os.path.exists(port_file) and open(port_file).read().endswith("\n"):
                caller = socket.create_connection(("127.0.0.1", int(open(port_file).read())),
                                                  timeout=RUN_WAIT)
            time.sleep(0.1)
        rows = run.wait_for("remote console", "To continue")
        if caller is None or rows is None:
            fail("remote console", "no caller or no page")
            return
        if "Ada Byte" not in rows[24] or "Node #3" not in rows[24]:
            fail("remote console", f"status line: {rows[24]!r}")
        run.keys("M-h")
        if run.exit_code() != "0":
            fail("remote console", f"exit code {run.exit_code()}")
        got = read_all(caller, time.monotonic() + RUN_WAIT, stop=BOARD_AFTER)
        if not got.endswith(BOARD_AFTER) or b"\x1b[0m" + BOARD_AFTER in got:
            fail("remote console", f"the caller's last bytes: {got[-60:]!r}")
        if not any("User Hung up!  Returning to BBS!" in row for row in run.screen()):
            fail("remote console", "no hang-up line on the page")
    finally:
        if caller is not None:
            caller.close()
        run.close()


PACKAGE_NAMES = ["VRASKO.EXE", "VRASKO.CFG", "DOOR.SYS", "DOOR32.SYS", "USERS.TXT", "README.TXT"]


def package_case(zip_path, base):
    with zipfile.ZipFile(zip_path) as z:
        if z.namelist() != PACKAGE_NAMES:
            fail("package", f"names {z.namelist()}")
            return
        for name in PACKAGE_NAMES[1:]:
            text = z.read(name)
            if not text.endswith(b"\r\n") or text.count(b"\n") != text.count(b"\r\n"):
                fail("package", f"{name} does not end every line with CR LF")
        unpacked = os.path.join(base, "package")
        z.extractall(unpacked)
    check_run("package /?", run_wine(os.path.join(unpacked, "VRASKO.EXE"), ["/?"], unpacked), 1,
              lines(*HELP), b"")


def main():
    build = os.path.abspath(sys.argv[1])
    program = os.path.abspath(sys.argv[2])
    exe = os.path.join(build, "vrasko.exe")
    board = os.path.join(build, "tests", "board.exe")
    zip_path = os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory() as base:
        start_up_cases(exe, base)
        board_cases(exe, board, program, base)
        package_case(zip_path, base)
        local_case(exe, base)
        remote_console_case(exe, board, base)
    if failures:
        sys.exit(f"{len(failures)} Windows end-to-end case(s) failed")
    print("Windows end-to-end cases passed")


if __name__ == "__main__":
    main()
