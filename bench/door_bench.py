"""What the whole-program benchmarks share: the door's files, ptys, a call started the
way BBS software starts a door, runs taken in turn, and the table every script ends
with: measure | door | floor or peer | ratio | goal, the floor measured in the same run
as the door."""
import fcntl
import os
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

from proc_stats import cpu_ticks, run_nanoseconds, voluntary_switches

MENU_PROMPT = b"[ Which ] : "
BASKET_PROMPT = b"[Q]uit : "
PAGE_PROMPT = b"[M]ark : "
CLEAR = b"\x1b[2J"
MENU_PAUSE = 0.25  # seconds after the echo of every menu answer
# The door's colour and cursor codes, and those ncurses writes on the console (character
# set choice, keypad modes); what is left is the text drawn.
ESCAPES = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])")


def program(build, name):
    """A program of the build tree, which must have been built."""
    for path in (os.path.join(build, "src", "main", name), os.path.join(build, "bench", name)):
        if os.access(path, os.X_OK):
            return os.path.abspath(path)
    sys.exit("not built: %s (in %s)" % (name, build))


# ---- the door's files

def crlf(lines):
    return b"".join(line + b"\r\n" for line in lines)


def pascal(text, capacity):
    text = text[:capacity]
    return bytes([len(text)]) + text + b"\0" * (capacity - len(text))


def catalogue_record(position, name, desc=(b"Benchmark file",), marked=False):
    r = struct.pack("<i", position) + pascal(name, 12)
    for i in range(10):
        r += pascal(desc[i] if i < len(desc) else b"", 45)
    # Reserved, level 0, in use, the mark, reserved, no password.
    r += bytes([1, 0]) + struct.pack("<h", 0) + bytes([0, int(marked), 0]) + pascal(b"", 10)
    assert len(r) == 495
    return r


def settings_record(logoff_toggle=False):
    """The sysop's settings with lrzsz's command lines behind dsz."""
    r = bytearray(1797)

    def put(at, text):
        r[at] = len(text)
        r[at + 1:at + 1 + len(text)] = text

    r[0], r[1], r[4] = int(logoff_toggle), 1, 1
    r[2:4] = struct.pack("<h", 32767)
    put(5, b"dsz")
    put(517, b"sz")
    put(773, b"sb")
    put(1029, b"sb -g")
    put(1285, b"sx")
    return bytes(r)


def door_sys(node=1):
    """A caller on COM1 at 38400 bps with colour."""
    lines = [b""] * 38
    lines[0], lines[1], lines[3] = b"COM1:", b"38400", b"%d" % node
    lines[9] = lines[35] = b"Bench Caller"
    lines[10], lines[11] = b"Springfield", b"555-0100"
    lines[14], lines[18], lines[19], lines[37] = b"100", b"60", b"GR", b"N"
    return crlf(lines)


def door32_sys(handle, node=1):
    """A telnet caller on the socket handle, with colour."""
    return crlf([b"2", b"%d" % handle, b"38400", b"Bench BBS", b"1", b"Bench Caller",
                 b"Bench", b"100", b"60", b"1", b"%d" % node])


def door_config(bbs=b"GAP", drop=b"."):
    return crlf([bbs, drop, b"free line", b"free line", b"0"])


def make_door_dir(catalogue=(), settings=None, drop_file=("DOOR.SYS", None), bbs=b"GAP"):
    """A door directory with the catalogue's records in data, a drop file (name, text)
    beside door.cfg (DOOR.SYS for node 1 when its text is None; none at all when
    drop_file is None) and an empty files directory."""
    door_dir = tempfile.mkdtemp(prefix="quarrybox-bench-")
    os.mkdir(os.path.join(door_dir, "data"))
    os.mkdir(os.path.join(door_dir, "files"))
    write(os.path.join(door_dir, "door.cfg"), door_config(bbs))
    if drop_file is not None:
        name, text = drop_file
        write(os.path.join(door_dir, name), door_sys() if text is None else text)
    write(os.path.join(door_dir, "data", "Stats.Dat"), b"".join(catalogue))
    if settings is not None:
        write(os.path.join(door_dir, "data", "Stats2.Dat"), settings)
    return door_dir


def sample_catalogue(entries=120, marked=()):
    """Entries FILE001.ZIP... with three lines of description each; those at the
    positions marked carry a mark."""
    desc = [b"and a second line of it, at column 34", b"and a third one"]
    return [catalogue_record(n - 1, b"FILE%03d.ZIP" % n,
                             [b"Entry %d, the first line of its description" % n] + desc,
                             n - 1 in marked)
            for n in range(1, entries + 1)]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# ---- ptys and the door on them

CURSOR_REQUEST = b"\x1b[6n"
# What an 8-bit ANSI terminal answers the door's probe at the call's start: the cursor
# three columns on, one for each byte of the UTF-8 character it was sent.
CURSOR_REPORT = b"\x1b[1;4R"


def answer_requests(terminal, since):
    """Answers the cursor-position requests that arrived from position since on, as the
    caller's terminal does."""
    start = max(since - len(CURSOR_REQUEST) + 1, 0)
    for _ in range(terminal.data.count(CURSOR_REQUEST, start)):
        terminal.type(CURSOR_REPORT)


class Pty:
    """A pty of 80 x 25; what arrives at its master is kept while reading is on."""

    def __init__(self, raw):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if raw:
            tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.data = bytearray()
        self.reading = True  # off while a receiver holds the master

    def slave_path(self):
        """The slave's path and the descriptors to hand on with it: a pty of another
        devpts instance is handed on as a descriptor."""
        name = os.ttyname(self.slave)
        try:
            os.close(os.open(name, os.O_RDWR | os.O_NOCTTY))
            return name, ()
        except OSError:
            return "/proc/self/fd/%d" % self.slave, (self.slave,)

    def pump(self, timeout=0):
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        return self.read() if ready else 0

    def wait_for(self, raw, timeout=120):
        """Reads until raw bytes have arrived."""
        deadline = time.monotonic() + timeout
        while raw not in self.data:
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("no %r; the last bytes: %r" % (raw, self.data[-300:]))
            self.pump(left)

    def read(self):
        got, since = 0, len(self.data)
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # nothing more (EAGAIN), or the other side closed (EIO)
                break
            if not chunk:
                break
            self.data += chunk
            got += len(chunk)
        answer_requests(self, since)
        return got

    def type(self, keys):
        os.write(self.master, keys)

    # A receiver gets the line's bytes as they are (a telnet client decodes them).
    @staticmethod
    def decode(chunk):
        return chunk

    encode = decode

    def hand_over(self):
        """The master for a receiver: blocking, and no longer read here."""
        self.reading = False
        os.set_blocking(self.master, True)

    def take_back(self):
        os.set_blocking(self.master, False)
        self.reading = True

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def door_env(door_dir, console):
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": door_dir,
        "TERM": "xterm-256color",
        "QUARRYBOX_CONSOLE": console,
    }


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        try:
            for task in os.listdir("/proc/%d/task" % parent):
                with open("/proc/%d/task/%s/children" % (parent, task)) as f:
                    children = [int(c) for c in f.read().split()]
                found += children
                todo += children
        except OSError:
            pass
    return found


def running(pid, binary):
    try:
        return os.path.realpath(os.readlink("/proc/%d/exe" % pid)) == binary
    except OSError:
        return False


class Door:
    """One run of the door in a session of its own, as BBS software starts a door: the
    caller's line a raw pty on its standard input and output (when caller is True;
    caller may instead be a telnet client read like a pty, or False for a local call),
    the sysop's console a pty of its own (or none); under strace (writes only) when a
    log is given."""

    def __init__(self, binary, door_dir, args=("door.cfg",), caller=True, console=True,
                 trace_log=None, pass_fds=()):
        self.binary = os.path.realpath(binary)
        self.caller = Pty(raw=True) if caller is True else caller or None
        self.console = Pty(raw=False) if console else None
        fds = list(pass_fds)
        console_setting = "none"
        if self.console:
            console_setting, more = self.console.slave_path()
            fds += more
        self.console_path = console_setting
        argv = [binary] + list(args)
        if trace_log:
            argv = ["strace", "-f", "--seccomp-bpf", "-qq", "-ttt", "-e",
                    "trace=write,writev,pwrite64,sendto,sendmsg", "-e", "signal=none",
                    "-o", trace_log] + argv
        line = self.caller.slave if caller is True else subprocess.DEVNULL
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, cwd=door_dir, env=door_env(door_dir, console_setting),
                                     stdin=line, stdout=line, stderr=subprocess.DEVNULL,
                                     pass_fds=fds, start_new_session=True)
        self.pid = self.traced_door() if trace_log else self.proc.pid

    def traced_door(self):
        """The door under strace: the descendant that runs the door's binary (strace
        forks children of its own to try the kernel's features first)."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            for pid in descendants(self.proc.pid):
                if running(pid, self.binary):
                    return pid
            time.sleep(0.005)
        sys.exit("strace did not start the door")

    def ptys(self):
        return [p for p in (self.caller, self.console) if p and p.reading]

    def pump(self, timeout, also=()):
        """Reads what has arrived, waiting up to timeout for something to; also are
        further descriptors to wait for, and those ready are returned."""
        ptys = self.ptys()
        ready, _, _ = select.select([p.master for p in ptys] + list(also), [], [],
                                    max(timeout, 0))
        for p in ptys:
            if p.master in ready:
                p.read()
        return [fd for fd in also if fd in ready]

    def serve(self, seconds):
        """Reads what the door writes for this many seconds."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            self.pump(until - time.monotonic())

    def wait(self, found, what, timeout=30):
        """Pumps until found() gives something other than None, and returns that."""
        deadline = time.monotonic() + timeout
        while True:
            result = found()
            if result is not None:
                return result
            if self.proc.poll() is not None:
                sys.exit("the door ended (exit code %d) before %s" % (self.proc.returncode, what))
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("no %s within %d s" % (what, timeout))
            self.pump(min(left, 0.5))

    def wait_caller(self, texts, since=0, timeout=30):
        """Waits for one of texts in what the caller read after offset since."""
        def shown():
            text = ESCAPES.sub(b"", self.caller.data[since:])
            return next((t for t in texts if t in text), None)
        return self.wait(shown, "%r at the caller" % (texts,), timeout)

    def wait_bytes(self, raw, since=0, timeout=30):
        """Waits for raw bytes at the caller after offset since; their offset."""
        def at():
            i = self.caller.data.find(raw, since)
            return i if i >= 0 else None
        return self.wait(at, "%r at the caller" % raw, timeout)

    def wait_console(self, text, since=0, timeout=30):
        """Waits for text drawn on the console after offset since (of its bytes)."""
        def shown():
            return True if text in ESCAPES.sub(b"", self.console.data[since:]) else None
        return self.wait(shown, "%r on the console" % text, timeout)

    def settle(self, quiet=0.3):
        def total():
            return sum(len(p.data) for p in self.ptys())
        while True:
            before = total()
            self.pump(quiet)
            if total() == before:
                return

    def to_menu(self):
        """From the logo's pause to the main menu, all drawn."""
        self.wait_caller([b"PAUSE"], 0, timeout=60)
        self.caller.type(b" ")
        self.wait_caller([MENU_PROMPT], 0)
        self.settle(1.0)

    def quit(self):
        since = len(self.caller.data)
        self.caller.type(b"q")
        self.wait_caller([b"Compiled : "], since)
        code = self.proc.wait(timeout=30)
        while self.caller.pump(0.2):
            pass
        return code

    def end(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        for p in (self.caller, self.console):
            if p:
                p.close()


def idle_cpu(call, seconds):
    """The door's CPU seconds (from its ticks, and the scheduler's finer count when
    there is one), the seconds waited and the wake-ups per second while it is left
    alone for seconds."""
    clock_ticks = os.sysconf("SC_CLK_TCK")
    before, run_before = cpu_ticks(call.pid), run_nanoseconds(call.pid)
    switches = voluntary_switches(call.pid)
    t0 = time.monotonic()
    call.serve(seconds)
    waited = time.monotonic() - t0
    used = (cpu_ticks(call.pid) - before) / clock_ticks
    run_after = run_nanoseconds(call.pid)
    ran = (run_after - run_before) / 1e9 if run_before is not None and run_after else None
    return used, ran, waited, (voluntary_switches(call.pid) - switches) / waited


def fds_on(pid, path):
    """The door's descriptors on a path."""
    found = set()
    for name in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, name)) == path:
                found.add(int(name))
        except OSError:
            pass
    return found


# ---- runs and results

def alternate(runs, *measures):
    """Each measure once per run, in turn; a list of results for each."""
    results = [[] for _ in measures]
    for _ in range(runs):
        for i, measure in enumerate(measures):
            results[i].append(measure())
    return results


def median(values):
    return statistics.median(values)


class Row:
    """One line of the table, every field a text."""

    def __init__(self, measure, door, floor, ratio, goal):
        self.measure, self.door, self.floor = measure, door, floor
        self.ratio, self.goal = ratio, goal


def ratio_text(value):
    return "%.3g" % value


def load_text():
    return "load average %.2f %.2f %.2f on %d CPUs" % (os.getloadavg() + (os.cpu_count(),))


def print_table(rows, out=sys.stdout):
    head = Row("measure", "door", "floor/peer", "ratio", "goal")
    table = [head] + rows
    fields = ("measure", "door", "floor", "ratio", "goal")
    widths = [max(len(getattr(r, f)) for r in table) for f in fields]
    for i, r in enumerate(table):
        cells = (getattr(r, f).ljust(w) for f, w in zip(fields, widths))
        out.write(" | ".join(cells).rstrip() + "\n")
        if i == 0:
            out.write("-+-".join("-" * w for w in widths) + "\n")
    out.flush()


def script_main(rows, usage, defaults):
    """The command line of a measuring script: BUILD_DIR [RUNS]; its rows as a table."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else defaults
    print(load_text())
    table = rows(build, runs)
    print(load_text())
    print_table(table)
