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
     answer takes), and the door's CPU time per page against the CPU time of writing
     the same bytes to a pty; then, in a second call under strace (its filter in the
     kernel, so that only the traced calls stop the door), the write system calls per
     page on the caller's line and on the console, against one per frame;
  4. key-to-echo latency at a LineInput (the file list's "Mark which file" question):
     the caller types 1 and Backspace in turn, the time until the whole echo ("1" or
     BS blank BS) has arrived; median and 99th percentile.

Usage: remote_call.py BUILD_DIR [RUNS]
"""
import os
import re
import shutil
import statistics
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


def page_through(call, rounds=1):
    """The file list from L to its end, rounds times. Per page: its bytes from its clear
    to its prompt; the seconds from the echo of the key (after which every menu answer
    pauses MENU_PAUSE) to the prompt's arrival, less that pause; and the wall-clock span
    from the key to the prompt, for strace's timestamps. Then the door's CPU seconds for it
    all, and the share of it spent in the kernel."""
    pages = []
    key = b"l"
    cpu_before = run_nanoseconds(call.pid)
    split_before = cpu_split(call.pid)
    while True:
        since = len(call.caller.data)
        pressed = time.time()
        call.caller.type(key)
        call.wait(lambda: True if len(call.caller.data) > since else None, "an echo")
        echoed = time.monotonic()
        clear = call.wait_bytes(db.CLEAR, since)
        got = call.wait_caller([db.PAGE_PROMPT, db.MENU_PROMPT], clear)
        took = time.monotonic() - echoed - db.MENU_PAUSE
        if got == db.MENU_PROMPT:
            call.settle()
            rounds -= 1
            if rounds > 0:
                key = b"l"
                continue
            cpu_after = run_nanoseconds(call.pid)
            cpu = (cpu_after - cpu_before) / 1e9 if cpu_before is not None and cpu_after else None
            user, kernel = (a - b for a, b in zip(cpu_split(call.pid), split_before))
            return pages, cpu, kernel / max(user + kernel, 1)
        pages.append((call.caller.data[clear:], took, pressed, time.time()))
        call.settle()
        key = b"y"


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
        pages, _, _ = page_through(call)
        call.quit()
    finally:
        call.end()
    counts = {"caller": [0, 0], "console": [0, 0]}  # writes, bytes
    line_re = re.compile(r"^(\d+)\s+([0-9.]+) \w+\((\d+),.* = (\d+)$")
    with open(log) as f:
        for line in f:
            m = line_re.match(line)
            if not m or int(m.group(1)) != call.pid:
                continue
            when, fd = float(m.group(2)), int(m.group(3))
            if not any(p[2] <= when <= p[3] for p in pages):
                continue
            side = "caller" if fd in caller_fds else "console" if fd in console_fds else None
            if side:
                counts[side][0] += 1
                counts[side][1] += int(m.group(4))
    return len(pages), counts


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
            pages, page_cpu, kernel_share = page_through(call, LIST_ROUNDS)
            latencies = echo_latency(call, ECHO_KEYS)
            memory = status_fields(call.pid, "VmHWM")["VmHWM"]
            code = call.quit()
        finally:
            call.end()
        traced = traced_writes(binary, door_dir)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)

    percent = 100.0 * used / waited
    sizes = [len(p[0]) for p in pages]
    floor_cpu = write_cpu([p[0] for p in pages])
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
          % (sum(sizes) / sum(p[1] for p in pages), sum(sizes), 1000 * sum(p[1] for p in pages),
             1000 * statistics.median(p[1] for p in pages)))
    if page_cpu is not None:
        print("door CPU per page:       %.3f ms, %.0f%% of it in the kernel (writing the same"
              " bytes: %.3f ms)" % (1000 * page_cpu / len(pages), 100 * kernel_share,
                                    1000 * floor_cpu / len(pages)))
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
        door, floor = page_cpu / len(pages), floor_cpu / len(pages)
        result.append(db.Row("CPU per file-list page (%d bytes; whole door, console on a pty)"
                             % statistics.median(sizes),
                             "%.2f ms (%.0f%% kernel)" % (1000 * door, 100 * kernel_share),
                             "%.3f ms to write the same bytes" % (1000 * floor),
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
