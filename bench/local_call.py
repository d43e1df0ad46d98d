#!/usr/bin/env python3
"""Measures a local logon of the built door on a pty, as the sysop would start it:

  1. wall time from start to the name prompt, and from the name to the logo;
  2. CPU time (user + system) of the door waiting 10 s at the main menu, which must
     stay under 1% of one core;
  3. peak resident memory (VmHWM) of the door in the main menu.

Usage: local_call.py QUARRYBOX_BINARY [SECONDS_AT_MENU]
"""
import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

from proc_stats import cpu_ticks, run_nanoseconds, status_fields

CPU_LIMIT_PERCENT = 1.0
# Escape sequences as ncurses writes them (CSI, character set choice, keypad modes);
# what is left is the text drawn, in the order it was drawn.
ESCAPES = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>78])")


class Console:
    """The master side of the sysop's pty, read as plain text."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.set_blocking(self.master, False)
        self.raw = b""
        self.text = ""

    def slave_path(self):
        name = os.ttyname(self.slave)
        try:
            os.close(os.open(name, os.O_RDWR | os.O_NOCTTY))
            return name, ()
        except OSError:  # a pty of another devpts instance: hand the door the descriptor
            return "/proc/self/fd/%d" % self.slave, (self.slave,)

    def pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except BlockingIOError:
                break
            except OSError:
                break
            if not chunk:
                break
            self.raw += chunk
        self.text = ESCAPES.sub(b"", self.raw).decode("utf-8", "replace")

    def wait_for(self, text, timeout, proc):
        deadline = time.monotonic() + timeout
        while text not in self.text:
            if proc.poll() is not None:
                sys.exit("the door ended (exit code %d) before showing %r" % (proc.returncode, text))
            left = deadline - time.monotonic()
            if left <= 0:
                sys.exit("no %r on the sysop's screen within %d s" % (text, timeout))
            self.pump(min(left, 0.5))
        return time.monotonic()

    def type(self, keys):
        os.write(self.master, keys)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    door_dir = tempfile.mkdtemp(prefix="quarrybox-bench-")
    try:
        with open(os.path.join(door_dir, "door.cfg"), "wb") as f:
            f.write(b"GAP\r\n\r\nfree line\r\nfree line\r\n0\r\n")
        console = Console()
        path, fds = console.slave_path()
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": door_dir,
            "TERM": "xterm-256color",
            "QUARRYBOX_CONSOLE": path,
        }
        started = time.monotonic()
        proc = subprocess.Popen([binary, "door.cfg", "/L"], cwd=door_dir, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                pass_fds=fds, start_new_session=True)
        try:
            prompt = console.wait_for("Please enter your name:", 30, proc)
            console.type(b"Bench Sysop\r")
            named = time.monotonic()
            logo = console.wait_for("PAUSE", 30, proc)
            console.type(b" ")
            console.wait_for("[ Which ] :", 30, proc)
            console.pump(1.0)  # the menu's last drawing and the status line

            clock_ticks = os.sysconf("SC_CLK_TCK")
            before = cpu_ticks(proc.pid)
            run_before = run_nanoseconds(proc.pid)
            switches_before = int(status_fields(proc.pid, "voluntary_ctxt_switches")
                                  ["voluntary_ctxt_switches"])
            t0 = time.monotonic()
            while time.monotonic() - t0 < seconds:
                console.pump(t0 + seconds - time.monotonic())
            waited = time.monotonic() - t0
            used = (cpu_ticks(proc.pid) - before) / clock_ticks
            run_after = run_nanoseconds(proc.pid)
            status = status_fields(proc.pid, "VmHWM", "VmRSS", "voluntary_ctxt_switches")
            wakeups = (int(status["voluntary_ctxt_switches"]) - switches_before) / waited

            console.type(b"q")
            code = proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

        percent = 100.0 * used / waited
        print("door:                  %s" % binary)
        print("start to name prompt:  %.0f ms" % ((prompt - started) * 1000))
        print("name to logo:          %.0f ms" % ((logo - named) * 1000))
        print("start to logo:         %.0f ms (the name typed at once)"
              % ((prompt - started + logo - named) * 1000))
        print("CPU at the main menu:  %.3f s in %.1f s = %.2f%% of one core (limit %.0f%%)"
              % (used, waited, percent, CPU_LIMIT_PERCENT))
        if run_before is not None and run_after is not None:
            print("  (scheduler's count:  %.4f s = %.3f%%)"
                  % ((run_after - run_before) / 1e9, 100.0 * (run_after - run_before) / 1e9 / waited))
        print("wake-ups at the menu:  %.1f per second" % wakeups)
        print("peak resident memory:  %s (resident now %s)" % (status["VmHWM"], status["VmRSS"]))
        print("exit code after Q:     %d" % code)
        if percent >= CPU_LIMIT_PERCENT:
            print("FAIL: the idle door uses %.2f%% of a core" % percent)
            return 1
        return 0 if code == 0 else 1
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
