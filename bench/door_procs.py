"""The benchmarks' plumbing for running the built door as a board or a sysop
starts it: a node directory, the door started with its caller on a socket
pair or a pseudo-terminal (and the sysop's view on another with /S, or a
local run), bounded reads, processor time and wake-ups from /proc, and the
benchmark's C programs (bench/minimal_door.c, bench/first_byte.c) built on
the spot."""
import fcntl
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROMPT = b"To continue"
CHAT_OPEN = b"ALT-Cquits"
NAME_PROMPT = b"hitenterfor"
CLEAR = b"\x1b[2J"
ALT_C = b"\x1bc"
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[^\[]")
BLANKS = re.compile(rb"\s+")


def plain(data):
    """Text without escape sequences and blanks: a screen drawn by
    differences skips cells that are already right."""
    return BLANKS.sub(b"", ESCAPES.sub(b"", data))


def find_program(given=None):
    if given:
        return os.path.abspath(given)
    for d in ("build", "build-release", "build-debug"):
        p = os.path.join(ROOT, d, "vrasko")
        if os.access(p, os.X_OK):
            return p
    raise SystemExit("no built vrasko found; give its path (cmake --preset release && "
                     "cmake --build --preset release --target vrasko)")


def make_node(tmp):
    """vrasko.cfg with no pause between bar steps, and a DOOR.SYS on COM1:."""
    with open(os.path.join(ROOT, "examples", "vrasko.cfg"), "rb") as f:
        cfg = f.read().split(b"\r\n")
    cfg[5] = b"0"  # line 6: no pause between progress-bar steps
    with open(os.path.join(tmp, "vrasko.cfg"), "wb") as f:
        f.write(b"\r\n".join(cfg))
    door_sys = [b""] * 20
    door_sys[0] = b"COM1:"
    door_sys[4] = b"19200"
    door_sys[9] = b"Ada Caller"
    door_sys[18] = b"45"
    door_sys[19] = b"GR"
    with open(os.path.join(tmp, "DOOR.SYS"), "wb") as f:
        f.write(b"\r\n".join(door_sys) + b"\r\n")


def build_c(tmp, name):
    """bench/<name>.c compiled into tmp; its path."""
    cc = shutil.which("cc") or shutil.which("gcc")
    if cc is None:
        raise SystemExit("a C compiler is needed for the benchmark's own programs")
    out = os.path.join(tmp, name)
    subprocess.run([cc, "-O2", "-o", out, os.path.join(ROOT, "bench", name + ".c")], check=True)
    return out


def build_minimal(tmp):
    """The minimal reference program (bench/minimal_door.c) built into tmp."""
    return build_c(tmp, "minimal_door")


def terminal():
    """A pseudo-terminal of 80x25: (master, slave)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return master, slave


class Run:
    """A started program: its pid, the caller's side of the line, the
    sysop's terminal (or None), and what each has received."""

    def __init__(self, pid, caller, sysop):
        self.pid = pid
        self.caller = caller
        self.sysop = sysop
        self.got = {caller: b""}
        if sysop is not None:
            self.got[sysop] = b""
        self.code = None

    def read(self, fd):
        try:
            data = os.read(fd, 65536)
        except OSError:  # a pseudo-terminal whose other side has closed
            data = b""
        self.got[fd] += data
        return data

    def read_until(self, fd, text, limit=10.0, raw=False):
        """Reads fd until text (as plain text, or byte for byte) has come."""
        end = time.monotonic() + limit
        shown = (lambda b: b) if raw else plain
        while shown(text) not in shown(self.got[fd]):
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0] or not self.read(fd):
                raise SystemExit("pid %d: %r never came" % (self.pid, text))

    def drain(self):
        for fd in self.got:
            while select.select([fd], [], [], 0)[0] and self.read(fd):
                pass
            self.got[fd] = self.got[fd][-4096:]

    def cpu_ns(self):
        with open("/proc/%d/schedstat" % self.pid) as f:
            return int(f.read().split()[0])

    def wakeups(self):
        """Voluntary context switches: each is a sleep the process woke from."""
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    return int(line.split()[1])
        return 0

    def send(self, fd, data):
        try:
            os.write(fd, data)
        except OSError:
            pass

    def finish(self, key=b"\r", limit=10.0):
        """Sends key on the caller's side and waits for the end; the exit code
        (None when it had to be killed)."""
        self.send(self.caller, key)
        end = time.monotonic() + limit
        while time.monotonic() < end:
            self.drain()
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.code = os.waitstatus_to_exitcode(status)
                break
            time.sleep(0.01)
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        for fd in self.got:
            os.close(fd)
        return self.code


def start(program, node, words, line="socket", sysop=False, local=False):
    """Starts program in node with words as a board would: the caller on a
    socket pair or a pseudo-terminal (line); with sysop, a second
    pseudo-terminal is the controlling terminal (for /S); with local, the
    program's standard input and output are that terminal. Standard error
    goes nowhere."""
    if local:
        caller, door_end = terminal()
        control = door_end
    elif line == "socket":
        board, door_sock = socket.socketpair()
        caller, door_end = os.dup(board.fileno()), os.dup(door_sock.fileno())
        board.close()
        door_sock.close()
        control = None
    else:
        caller, door_end = terminal()
        control = door_end
    view = view_slave = None
    if sysop:
        view, view_slave = terminal()
        control = view_slave
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            if control is not None:
                fcntl.ioctl(control, termios.TIOCSCTTY, 0)
            os.dup2(door_end, 0)
            os.dup2(door_end, 1)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 2)
            os.chdir(node)
            os.execv(program, [program] + words)
        finally:
            os._exit(127)
    os.close(door_end)
    if view_slave is not None:
        os.close(view_slave)
    return Run(pid, caller, view)


def door_words(node, sysop=False, local=False):
    if local:
        return ["MyDoor", "ADOPT", "/L"]
    return ["MyDoor", "ADOPT", "/D" + node] + (["/S"] if sysop else [])


def to_prompt(program, node, line="socket", sysop=False, local=False):
    """The door started and waiting at its key prompt."""
    run = start(program, node, door_words(node, sysop, local), line, sysop, local)
    if local:
        run.read_until(run.caller, NAME_PROMPT)
        run.send(run.caller, b"\r")
    run.read_until(run.caller, PROMPT)
    return run


def to_chat(program, node, sysop=True, local=False):
    """The door in the sysop's chat (opened with ALT-C at the prompt)."""
    run = to_prompt(program, node, sysop=sysop, local=local)
    keys = run.caller if local else run.sysop
    run.send(keys, ALT_C)
    run.read_until(run.caller, CHAT_OPEN)
    return run
