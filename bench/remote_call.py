#!/usr/bin/env python3
"""Measures a remote call of the built door over a pty, started as BBS software starts
it (the caller's line on the door's standard input and output, DOOR.SYS naming COM1 at
38400 with colour), the sysop's console on a pty of its own:

  1. start to logo: from the door's start to its logo's pause on the caller's screen,
     with the sysop's console and without one (as many BBSes run a door), against cat
     writing the same bytes to the same kind of pty, in turn, RUNS times;
  2. CPU time of the door waiting 10 s at the main menu, which must stay under 1% of
     one core, and its wake-ups, against the one a minute the status line's minute
     needs;
  3. long screens to the caller: every page of a 120-entry file list, its bytes over
     the time from the key's echo to the page's prompt (less the pause every menu
     answer takes), and the door's CPU time per page against two floors: page_floor
     (bench/page_floor.cpp) making only the calls the same screens cannot do without
     (each key's echo and its mirror on the console, the pause, the screen in one write
     and its frame in another, a blocking wait for each key) on the same ptys, paced by
     the same caller, and the CPU time of writing the same bytes to a pty; then, in a
     second call under strace (its filter in the kernel, so that only the traced calls
     stop the door), the write system calls per page on the caller's line and on the
     console, against one per frame, and in a third under perf stat, the door's context
     switches, page faults and system calls of every kind per page;
  4. key-to-echo latency at a LineInput (the file list's "Mark which file" question):
     the caller types 1 and Backspace in turn, the time until the whole echo ("1" or
     BS blank BS) has arrived; median and 99th percentile.

Usage: remote_call.py BUILD_DIR [RUNS]
"""
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time

import door_bench as db
from proc_stats import cpu_split, run_nanoseconds, status_fields

RUNS = 7  # runs of each measure and its floor, in turn

CPU_LIMIT_PERCENT = 1.0
SECONDS_AT_MENU = 10.0
ECHO_KEYS = 200
ENTRIES = 120
LIST_ROUNDS = 3  # the list paged through this often for its CPU time, whose ticks are coarse
MARK_PROMPT = b"[ENTER] for none : "


def make_door_dir():
    door_dir = db.make_door_dir(db.sample_catalogue(ENTRIES))
    for n in range(1, ENTRIES + 1):
        db.write(os.path.join(door_dir, "files", "FILE%03d.ZIP" % n), b"x" * (1000 * n))
    return door_dir


class Screen:
    """What a key brought: the caller's bytes of its echo and of the screen from its
    clear on, the console's bytes in the same two parts, the seconds from the echo to
    the screen's prompt less the pause after every menu answer, the wall-clock moments
    of the key and of the prompt (for strace's timestamps), and whether it was a page of
    the list (or the menu after it)."""

    def __init__(self, echo, console_echo, text, console_text, took, pressed, shown, page):
        self.echo, self.console_echo = echo, console_echo
        self.text, self.console_text = text, console_text
        self.took, self.pressed, self.shown, self.page = took, pressed, shown, page


def console_length(call):
    return len(call.console.data) if call.console else 0


def page_through(call, rounds=1):
    """The file list from L to its end, rounds times: every screen (each page and the
    menu after the list's end), then the door's CPU seconds for it all, and the share of
    it spent in the kernel."""
    screens = []
    key = b"l"
    cpu_before = run_nanoseconds(call.pid)
    split_before = cpu_split(call.pid)
    while True:
        since, console_since = len(call.caller.data), console_length(call)
        pressed = time.time()
        call.caller.type(key)
        call.wait(lambda: True if len(call.caller.data) > since else None, "an echo")
        echoed = time.monotonic()
        # The echo's mirror on the console follows the echo before the pause.
        if call.console:
            call.wait(lambda: True if len(call.console.data) > console_since else None,
                      "the echo on the console")
        console_echoed = console_length(call)
        clear = call.wait_bytes(db.CLEAR, since)
        got = call.wait_caller([db.PAGE_PROMPT, db.MENU_PROMPT], clear)
        took = time.monotonic() - echoed - db.MENU_PAUSE
        shown = time.time()
        call.settle()
        console = call.console.data if call.console else b""
        screens.append(Screen(call.caller.data[since:clear], console[console_since:console_echoed],
                              call.caller.data[clear:], console[console_echoed:],
                              took, pressed, shown, got == db.PAGE_PROMPT))
        if got == db.MENU_PROMPT:
            rounds -= 1
            if rounds > 0:
                key = b"l"
                continue
            cpu_after = run_nanoseconds(call.pid)
            cpu = (cpu_after - cpu_before) / 1e9 if cpu_before is not None and cpu_after else None
            user, kernel = (a - b for a, b in zip(cpu_split(call.pid), split_before))
            return screens, cpu, kernel / max(user + kernel, 1)
        key = b"y"


def floor_script(screens, path):
    """The screens for page_floor: four lengths and their bytes each."""
    with open(path, "wb") as f:
        for s in screens:
            parts = (s.echo, s.console_echo, s.text, s.console_text)
            f.write(struct.pack("<4I", *(len(p) for p in parts)) + b"".join(parts))


def floor_cpu(build, door_dir, screens):
    """The CPU seconds of page_floor making only the calls the same screens need, paced
    by the same caller, and the share of it spent in the kernel."""
    script = os.path.join(door_dir, "floor.screens")
    floor_script(screens, script)
    rounds = sum(1 for s in screens if not s.page)
    call = db.Door(db.program(build, "page_floor"), door_dir,
                   args=(script, "%d" % round(1000 * db.MENU_PAUSE)))
    try:
        _, cpu, kernel_share = page_through(call, rounds)
    finally:
        call.end()
    return cpu, kernel_share


def write_cpu(pages):
    """CPU seconds of writing each page's bytes to a raw pty in one write."""
    pty = db.Pty(raw=True)
    used, sent = 0.0, 0
    try:
        for page in pages:
            t0 = time.thread_time()
            done = 0
            while done < len(page):
                done += os.write(pty.slave, page[done:])
            used += time.thread_time() - t0
            sent += len(page)
            while len(pty.data) < sent:
                pty.pump(1.0)
    finally:
        pty.close()
    return used


def traced_writes(binary, door_dir):
    """A second call under strace: write system calls per page on each line, from the
    key that asks for the page to the page's prompt."""
    if shutil.which("strace") is None:
        return None
    log = os.path.join(door_dir, "strace.log")
    call = db.Door(binary, door_dir, trace_log=log)
    try:
        call.to_menu()
        caller_fds = db.fds_on(call.pid, os.ttyname(call.caller.slave))
        console_fds = db.fds_on(call.pid, call.console_path)
        screens, _, _ = page_through(call)
        call.quit()
    finally:
        call.end()
    pages = [s for s in screens if s.page]
    counts = {"caller": [0, 0], "console": [0, 0]}  # writes, bytes
    line_re = re.compile(r"^(\d+)\s+([0-9.]+) \w+\((\d+),.* = (\d+)$")
    with open(log) as f:
        for line in f:
            m = line_re.match(line)
            if not m or int(m.group(1)) != call.pid:
                continue
            when, fd = float(m.group(2)), int(m.group(3))
            if not any(p.pressed <= when <= p.shown for p in pages):
                continue
            side = "caller" if fd in caller_fds else "console" if fd in console_fds else None
            if side:
                counts[side][0] += 1
                counts[side][1] += int(m.group(4))
    return len(pages), counts


# What perf stat counts per page: the kernel's own counters, which slow the door far less
# than strace, so that what the door does only at intervals of its own time (its looks at
# the lines, the console's frames) is counted as often as it happens untraced.
PERF_EVENTS = "context-switches,page-faults,syscalls:sys_enter_*"


def perf_command(pid, out, ctl, ack):
    return ["perf", "stat", "-x,", "-o", out, "-D", "-1", "--control", "fd:%d,%d" % (ctl, ack),
            "-e", PERF_EVENTS, "-p", str(pid)]


def tell_perf(ctl, ack, command):
    os.write(ctl, command + b"\n")
    ready, _, _ = select.select([ack], [], [], 30)
    if not ready:
        sys.exit("perf stat did not take %r" % command)
    os.read(ack, 64)


def read_perf_counts(out):
    counts = {}
    with open(out) as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) > 2 and fields[0].replace(".", "").isdigit():
                counts[fields[2]] = float(fields[0])
    return counts


def counted_calls(binary, door_dir):
    """A call under perf stat while the list is paged through as for the CPU time: the
    pages, and the counts per page (context switches, page faults, each system call)."""
    if shutil.which("perf") is None:
        return None
    out = os.path.join(door_dir, "perf.csv")
    call = db.Door(binary, door_dir)
    ctl_r, ctl_w = os.pipe()
    ack_r, ack_w = os.pipe()
    perf = None
    try:
        call.to_menu()
        perf = subprocess.Popen(perf_command(call.pid, out, ctl_r, ack_w), pass_fds=(ctl_r, ack_w),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tell_perf(ctl_w, ack_r, b"enable")
        screens, _, _ = page_through(call, LIST_ROUNDS)
        tell_perf(ctl_w, ack_r, b"disable")
        perf.send_signal(signal.SIGINT)
        perf.wait(timeout=30)
        call.quit()
    finally:
        if perf and perf.poll() is None:
            perf.kill()
            perf.wait()
        call.end()
        for fd in (ctl_r, ctl_w, ack_r, ack_w):
            os.close(fd)
    counts = read_perf_counts(out)
    if not counts:
        return None  # perf may not attach (perf_event_paranoid, no tracepoints)
    pages = sum(1 for s in screens if s.page)
    return {name: n / pages for name, n in counts.items()}


def counts_text(per_page):
    calls = sorted(((n, name[len("syscalls:sys_enter_"):]) for name, n in per_page.items()
                    if name.startswith("syscalls:sys_enter_") and n >= 0.05), reverse=True)
    return ("%.1f context switches, %.1f page faults, %.1f system calls: %s"
            % (per_page.get("context-switches", 0), per_page.get("page-faults", 0),
               sum(n for n, _ in calls), ", ".join("%s %.1f" % (name, n) for n, name in calls)))


def echo_latency(call, keys):
    """At the mark question: 1 and Backspace in turn, each echo awaited."""
    since = len(call.caller.data)
    call.caller.type(b"l")
    call.wait_caller([db.PAGE_PROMPT], since)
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
    call.wait_caller([db.PAGE_PROMPT], since)
    call.caller.type(b"n")
    call.wait_caller([db.MENU_PROMPT], since)
    call.settle()
    return times


def start_to_logo(binary, door_dir, console=True):
    """Seconds from the door's start to its logo's pause at the caller, and the bytes
    the caller had by then."""
    call = db.Door(binary, door_dir, console=console)
    try:
        call.wait_caller([b"PAUSE"], 0)
        return time.monotonic() - call.started, call.caller.data
    finally:
        call.end()


def cat_to_pty(data, work):
    """Seconds from cat's start until the same bytes have all arrived at the master."""
    path = os.path.join(work, "logo.bytes")
    db.write(path, data)
    pty = db.Pty(raw=True)
    try:
        started = time.monotonic()
        cat = subprocess.Popen(["cat", path], stdin=subprocess.DEVNULL, stdout=pty.slave)
        while len(pty.data) < len(data):
            pty.pump(1.0)
        arrived = time.monotonic()
        cat.wait()
        return arrived - started
    finally:
        pty.close()


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def rows(build, runs):
    binary = db.program(build, "quarrybox")
    door_dir = make_door_dir()
    try:
        logo = []

        def door_logo():
            took, data = start_to_logo(binary, door_dir)
            logo.append(data)
            return took

        door_logos, headless_logos, cat_logos = db.alternate(
            runs, door_logo, lambda: start_to_logo(binary, door_dir, console=False)[0],
            lambda: cat_to_pty(logo[-1], door_dir))
        call = db.Door(binary, door_dir)
        try:
            call.to_menu()
            used, ran, waited, wakeups = db.idle_cpu(call, SECONDS_AT_MENU)
            screens, page_cpu, kernel_share = page_through(call, LIST_ROUNDS)
            latencies = echo_latency(call, ECHO_KEYS)
            memory = status_fields(call.pid, "VmHWM")["VmHWM"]
            code = call.quit()
        finally:
            call.end()
        calls_floor, calls_floor_kernel = floor_cpu(build, door_dir, screens)
        traced = traced_writes(binary, door_dir)
        counted = counted_calls(binary, door_dir)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)

    percent = 100.0 * used / waited
    pages = [s for s in screens if s.page]
    sizes = [len(p.text) for p in pages]
    bytes_floor = write_cpu([p.text for p in pages])
    print("door:                    %s" % binary)
    print("start to logo:           door %s ms, without a console %s ms, cat %s ms"
          % tuple(" ".join("%.1f" % (1000 * t) for t in times)
                  for times in (door_logos, headless_logos, cat_logos)))
    print("CPU idle at the menu:    %.3f s in %.1f s = %.2f%% of one core (limit %.0f%%)"
          % (used, waited, percent, CPU_LIMIT_PERCENT))
    if ran is not None:
        print("  (scheduler's count:    %.4f s = %.3f%%)" % (ran, 100.0 * ran / waited))
    print("wake-ups at the menu:    %.1f per second" % wakeups)
    print("file list pages:         %d, %d to %d bytes (median %d) to the caller"
          % (len(pages), min(sizes), max(sizes), statistics.median(sizes)))
    print("throughput to caller:    %.0f bytes/s (all pages: %d bytes in %.1f ms, the menu"
          " pauses left out); median page %.1f ms"
          % (sum(sizes) / sum(p.took for p in pages), sum(sizes), 1000 * sum(p.took for p in pages),
             1000 * statistics.median(p.took for p in pages)))
    if page_cpu is not None:
        print("door CPU per page:       %.3f ms, %.0f%% of it in the kernel (writing the same"
              " bytes: %.3f ms; the page's calls alone: %.3f ms, %.0f%% in the kernel)"
              % (1000 * page_cpu / len(pages), 100 * kernel_share, 1000 * bytes_floor / len(pages),
                 1000 * calls_floor / len(pages), 100 * calls_floor_kernel))
    if counted:
        print("per page (perf stat):    %s" % counts_text(counted))
    else:
        print("per page (perf stat):    not counted (perf is not installed or may not attach)")
    if traced:
        n, counts = traced
        print("write calls per page:    %s (strace)" % ", ".join(
            "%.1f of %.0f bytes on the %s" % (writes / n, size / max(writes, 1), side)
            for side, (writes, size) in (("caller's line", counts["caller"]),
                                         ("console", counts["console"]))))
    else:
        print("write calls per page:    not counted (strace is not installed)")
    print("key-to-echo latency:     median %.2f ms, 99th percentile %.2f ms, max %.2f ms (%d keys)"
          % (1000 * statistics.median(latencies), 1000 * percentile(latencies, 99),
             1000 * max(latencies), len(latencies)))
    print("peak resident memory:    %s" % memory)
    print("exit code after Q:       %d" % code)
    if percent >= CPU_LIMIT_PERCENT:
        print("FAIL: the idle door uses %.2f%% of a core" % percent)
    if code != 0:
        print("FAIL: the door ended with exit code %d" % code)

    def logo_row(measure, times):
        ratios = [d / c for d, c in zip(times, cat_logos)]
        return db.Row(measure, "%.1f ms" % (1000 * db.median(times)),
                      "%.1f ms (cat of the same bytes)" % (1000 * db.median(cat_logos)),
                      db.ratio_text(db.median(ratios)), "<= 4 ms")

    result = [logo_row("start to logo on the caller's screen", door_logos),
              logo_row("start to logo, no sysop console", headless_logos)]
    if page_cpu is not None:
        door, floor = page_cpu / len(pages), calls_floor / len(pages)
        result.append(db.Row("CPU per file-list page (%d bytes; whole door, console on a pty)"
                             % statistics.median(sizes),
                             "%.2f ms (%.0f%% kernel)" % (1000 * door, 100 * kernel_share),
                             "%.3f ms for the page's calls alone (%.3f ms to write its bytes)"
                             % (1000 * floor, 1000 * bytes_floor / len(pages)),
                             db.ratio_text(door / floor), "<= 0.3 ms"))
    if traced:
        n, (writes, size) = traced[0], traced[1]["console"]
        result.append(db.Row("console writes per page",
                             "%.1f of %.0f bytes" % (writes / n, size / max(writes, 1)),
                             "1 per frame", db.ratio_text(writes / n), "<= 3"))
    result.append(db.Row("idle wake-ups at a menu", "%.1f per s" % wakeups,
                         "1 per minute (the status line's minute)",
                         db.ratio_text(wakeups * 60), "<= 1 per s"))
    return result


if __name__ == "__main__":
    db.script_main(rows, __doc__, RUNS)
