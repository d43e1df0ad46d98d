#!/usr/bin/env python3
"""Measures a remote call of the built door over a pty, started as BBS software starts
it (the caller's line on the door's standard input and output and its controlling
terminal; DOOR.SYS naming COM1 at 38400 with colour), the sysop's console on a pty of
its own:

  1. CPU time of the door waiting 10 s at the main menu, which must stay under 1% of
     one core, and its wake-ups;
  2. throughput of long screens to the caller: every page of a 120-entry file list,
     its bytes over the time from the key's echo to the page's prompt (less the pause
     every menu answer takes), with the door's CPU time per page; and, in a second
     call under strace (its filter in the kernel, so that only the traced calls stop
     the door), the write system calls per page on the caller's line and on the
     console;
  3. key-to-echo latency at a LineInput (the file list's "Mark which file" question):
     the caller types 1 and Backspace in turn, the time until the whole echo ("1" or
     BS blank BS) has arrived; median and 99th percentile.

Usage: remote_call.py QUARRYBOX_BINARY [SECONDS_AT_MENU] [KEYS]
"""
import fcntl
import os
import re
import select
import shutil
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

CPU_LIMIT_PERCENT = 1.0
ENTRIES = 120
MENU_PROMPT = b"[ Which ] : "
PAGE_PROMPT = b"[M]ark : "
MARK_PROMPT = b"[ENTER] for none : "
CLEAR = b"\x1b[2J"
MENU_PAUSE = 0.25  # seconds after the echo of a menu answer
# The door's colour and cursor codes; what is left is the text the caller reads.
ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


class Pty:
    """The master side of a pty; everything that arrives is kept."""

    def __init__(self, raw):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        if raw:
            tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.data = b""

    def path(self):
        return os.ttyname(self.slave)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        got = 0
        while ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # nothing more (EAGAIN), or the door's side closed (EIO)
                break
            if not chunk:
                break
            self.data += chunk
            got += len(chunk)
        return got

    def type(self, keys):
        os.write(self.master, keys)


class Call:
    """One run of the door; under strace (writes only) when a log is given."""

    def __init__(self, binary, door_dir, trace_log=None):
        self.caller = Pty(raw=True)
        self.console = Pty(raw=False)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": door_dir,
            "TERM": "xterm-256color",
            "QUARRYBOX_CONSOLE": self.console.path(),
        }
        argv = [binary, "door.cfg"]
        if trace_log:
            argv = ["strace", "-f", "--seccomp-bpf", "-qq", "-ttt", "-e",
                    "trace=write,writev,pwrite64,sendto,sendmsg", "-e", "signal=none",
                    "-o", trace_log] + argv

        def line_is_the_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(argv, cwd=door_dir, env=env, stdin=self.caller.slave,
                                     stdout=self.caller.slave, stderr=subprocess.DEVNULL,
                                     start_new_session=True, preexec_fn=line_is_the_terminal)
        self.pid = self.traced_child() if trace_log else self.proc.pid

    def traced_child(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
                    children = f.read().split()
                if children:
                    return int(children[0])
            except OSError:
                pass
            time.sleep(0.01)
        sys.exit("strace did not start the door")

    def pump(self, timeout):
        ready, _, _ = select.select([self.caller.master, self.console.master], [], [],
                                    max(timeout, 0))
        if self.caller.master in ready:
            self.caller.pump(0)
        if self.console.master in ready:
            self.console.pump(0)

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

    def wait_caller(self, texts, since, timeout=30):
        """Waits for one of texts in what the caller read after offset since."""
        def shown():
            text = ANSI.sub(b"", self.caller.data[since:])
            return next((t for t in texts if t in text), None)
        return self.wait(shown, "%r at the caller" % (texts,), timeout)

    def wait_bytes(self, raw, since, timeout=30):
        """Waits for raw bytes at the caller after offset since; their offset."""
        def at():
            i = self.caller.data.find(raw, since)
            return i if i >= 0 else None
        return self.wait(at, "%r at the caller" % raw, timeout)

    def settle(self, quiet=0.3):
        while True:
            before = len(self.caller.data) + len(self.console.data)
            self.pump(quiet)
            if len(self.caller.data) + len(self.console.data) == before:
                return

    def to_menu(self):
        self.wait_caller([b"PAUSE"], 0)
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


def pascal(text, capacity):
    text = text[:capacity]
    return bytes([len(text)]) + text + b"\0" * (capacity - len(text))


def catalogue_record(n):
    desc = [b"Entry %d, the first line of its description" % n,
            b"and a second line of it, at column 34",
            b"and a third one"]
    r = struct.pack("<i", n - 1) + pascal(b"FILE%03d.ZIP" % n, 12)
    for i in range(10):
        r += pascal(desc[i] if i < len(desc) else b"", 45)
    r += bytes([1, 0]) + struct.pack("<h", 0) + bytes([0, 0, 0]) + pascal(b"", 10)
    assert len(r) == 495
    return r


def make_door_dir():
    door_dir = tempfile.mkdtemp(prefix="quarrybox-remote-bench-")
    with open(os.path.join(door_dir, "door.cfg"), "wb") as f:
        f.write(b"GAP\r\n.\r\nfree line\r\nfree line\r\n0\r\n")
    lines = [b""] * 38
    lines[0], lines[1], lines[3] = b"COM1:", b"38400", b"1"
    lines[9], lines[14], lines[18], lines[19] = b"Bench Caller", b"100", b"60", b"GR"
    lines[35] = b"Bench Caller"
    with open(os.path.join(door_dir, "DOOR.SYS"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))
    os.mkdir(os.path.join(door_dir, "data"))
    os.mkdir(os.path.join(door_dir, "files"))
    with open(os.path.join(door_dir, "data", "Stats.Dat"), "wb") as f:
        for n in range(1, ENTRIES + 1):
            f.write(catalogue_record(n))
    for n in range(1, ENTRIES + 1):
        with open(os.path.join(door_dir, "files", "FILE%03d.ZIP" % n), "wb") as f:
            f.write(b"x" * (1000 * n))
    return door_dir


def fds_on(pid, path):
    found = set()
    for name in os.listdir("/proc/%d/fd" % pid):
        try:
            if os.readlink("/proc/%d/fd/%s" % (pid, name)) == path:
                found.add(int(name))
        except OSError:
            pass
    return found


def idle_cpu(call, seconds):
    clock_ticks = os.sysconf("SC_CLK_TCK")
    before, run_before = cpu_ticks(call.pid), run_nanoseconds(call.pid)
    switches = voluntary_switches(call.pid)
    t0 = time.monotonic()
    while time.monotonic() - t0 < seconds:
        call.pump(t0 + seconds - time.monotonic())
    waited = time.monotonic() - t0
    used = (cpu_ticks(call.pid) - before) / clock_ticks
    run_after = run_nanoseconds(call.pid)
    ran = (run_after - run_before) / 1e9 if run_before is not None and run_after else None
    return used, ran, waited, (voluntary_switches(call.pid) - switches) / waited


def page_through(call):
    """The file list from L to its end. Per page: the bytes from its clear to its
    prompt; the seconds from the echo of the key (after which every menu answer
    pauses MENU_PAUSE) to the prompt's arrival, less that pause; and the wall-clock
    span from the key to the prompt, for strace's timestamps. Then the door's CPU
    seconds for it all."""
    pages = []
    key = b"l"
    cpu_before = run_nanoseconds(call.pid)
    while True:
        since = len(call.caller.data)
        pressed = time.time()
        call.caller.type(key)
        call.wait(lambda: True if len(call.caller.data) > since else None, "an echo")
        echoed = time.monotonic()
        clear = call.wait_bytes(CLEAR, since)
        got = call.wait_caller([PAGE_PROMPT, MENU_PROMPT], clear)
        took = time.monotonic() - echoed - MENU_PAUSE
        if got == MENU_PROMPT:
            call.settle()
            cpu_after = run_nanoseconds(call.pid)
            cpu = (cpu_after - cpu_before) / 1e9 if cpu_before is not None and cpu_after else None
            return pages, cpu
        pages.append((len(call.caller.data) - clear, took, pressed, time.time()))
        call.settle()
        key = b"y"


def traced_writes(binary, door_dir):
    """A second call under strace: write system calls per page on each line, from the
    key that asks for the page to the page's prompt."""
    if shutil.which("strace") is None:
        return None
    log = os.path.join(door_dir, "strace.log")
    call = Call(binary, door_dir, log)
    try:
        call.to_menu()
        caller_fds = fds_on(call.pid, call.caller.path())
        console_fds = fds_on(call.pid, call.console.path())
        pages, _ = page_through(call)
        call.quit()
    finally:
        call.end()
    counts = {"caller": 0, "console": 0}
    line_re = re.compile(r"^\d+\s+([0-9.]+) \w+\((\d+),")
    with open(log) as f:
        for line in f:
            m = line_re.match(line)
            if not m:
                continue
            when, fd = float(m.group(1)), int(m.group(2))
            if not any(p[2] <= when <= p[3] for p in pages):
                continue
            if fd in caller_fds:
                counts["caller"] += 1
            elif fd in console_fds:
                counts["console"] += 1
    return len(pages), counts


def echo_latency(call, keys):
    """At the mark question: 1 and Backspace in turn, each echo awaited."""
    since = len(call.caller.data)
    call.caller.type(b"l")
    call.wait_caller([PAGE_PROMPT], since)
    call.settle()
    since = len(call.caller.data)
    call.caller.type(b"m")
    call.wait_caller([MARK_PROMPT], since)
    call.settle()
    times = []
    for i in range(keys):
        key, echo = (b"1", b"1") if i % 2 == 0 else (b"\b", b"\b \b")
        since = len(call.caller.data)
        t0 = time.perf_counter()
        call.caller.type(key)
        deadline = t0 + 10
        while call.caller.data.find(echo, since) < 0:
            if time.perf_counter() > deadline:
                sys.exit("no echo of key %d" % i)
            call.caller.pump(deadline - time.perf_counter())
        times.append(time.perf_counter() - t0)
        time.sleep(0.005)  # a fast typist; the door waits for every key
    since = len(call.caller.data)
    call.caller.type(b"\r")
    call.wait_caller([PAGE_PROMPT], since)
    call.caller.type(b"n")
    call.wait_caller([MENU_PROMPT], since)
    call.settle()
    return times


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    keys = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    door_dir = make_door_dir()
    try:
        call = Call(binary, door_dir)
        try:
            call.to_menu()
            used, ran, waited, wakeups = idle_cpu(call, seconds)
            pages, page_cpu = page_through(call)
            latencies = echo_latency(call, keys)
            code = call.quit()
        finally:
            call.end()
        traced = traced_writes(binary, door_dir)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)

    percent = 100.0 * used / waited
    sizes = [p[0] for p in pages]
    print("door:                    %s" % binary)
    print("CPU idle at the menu:    %.3f s in %.1f s = %.2f%% of one core (limit %.0f%%)"
          % (used, waited, percent, CPU_LIMIT_PERCENT))
    if ran is not None:
        print("  (scheduler's count:    %.4f s = %.3f%%)" % (ran, 100.0 * ran / waited))
    print("wake-ups at the menu:    %.1f per second" % wakeups)
    print("file list pages:         %d, %d to %d bytes (median %d) to the caller"
          % (len(pages), min(sizes), max(sizes), statistics.median(sizes)))
    print("throughput to caller:    %.0f bytes/s (all pages: %d bytes in %.1f ms, the menu"
          " pauses left out); median page %.1f ms"
          % (sum(sizes) / sum(p[1] for p in pages), sum(sizes), 1000 * sum(p[1] for p in pages),
             1000 * statistics.median(p[1] for p in pages)))
    if page_cpu is not None:
        print("door CPU per page:       %.2f ms" % (1000 * page_cpu / len(pages)))
    if traced:
        n, counts = traced
        print("write calls per page:    %.1f on the caller's line, %.1f on the console (strace)"
              % (counts["caller"] / n, counts["console"] / n))
    else:
        print("write calls per page:    not counted (strace is not installed)")
    print("key-to-echo latency:     median %.2f ms, 99th percentile %.2f ms, max %.2f ms (%d keys)"
          % (1000 * statistics.median(latencies), 1000 * percentile(latencies, 99),
             1000 * max(latencies), len(latencies)))
    print("exit code after Q:       %d" % code)
    if percent >= CPU_LIMIT_PERCENT:
        print("FAIL: the idle door uses %.2f%% of a core" % percent)
        return 1
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
