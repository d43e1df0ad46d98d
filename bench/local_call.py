#!/usr/bin/env python3
"""Measures a local logon of the built door on a pty, as the sysop would start it:

  1. wall time from start to the name prompt, and from the name to the logo;
  2. CPU time (user + system) of the door waiting 10 s at the main menu, which must
     stay under 1% of one core;
  3. peak resident memory (VmHWM) of the door in the main menu, against a minimal
     ncursesw program that fills the same kind of pty (bench/curses_floor), in turn,
     RUNS times.

Usage: local_call.py BUILD_DIR [RUNS]
"""
import shutil
import subprocess
import sys
import time

import door_bench as db
from proc_stats import status_fields

RUNS = 3  # runs of each measure and its floor, in turn

CPU_LIMIT_PERCENT = 1.0
SECONDS_AT_MENU = 10.0


def kilobytes(status_value):
    return int(status_value.split()[0])


def local_logon(binary, seconds):
    """One local logon to the main menu, seconds there, and Q."""
    door_dir = db.make_door_dir(drop_file=None)
    call = db.Door(binary, door_dir, args=("door.cfg", "/L"), caller=False)
    console = call.console
    try:
        call.wait_console(b"Please enter your name:")
        prompt = time.monotonic()
        console.type(b"Bench Sysop\r")
        named = time.monotonic()
        call.wait_console(b"PAUSE")
        logo = time.monotonic()
        console.type(b" ")
        call.wait_console(b"[ Which ] :")
        call.serve(1.0)  # the menu's last drawing and the status line

        used, ran, waited, wakeups = db.idle_cpu(call, seconds)
        status = status_fields(call.pid, "VmHWM", "VmRSS")

        console.type(b"q")
        code = call.proc.wait(timeout=30)
    finally:
        call.end()
        shutil.rmtree(door_dir, ignore_errors=True)
    return {"prompt": prompt - call.started, "logo": logo - named, "used": used, "ran": ran,
            "waited": waited, "wakeups": wakeups, "hwm": status["VmHWM"],
            "rss": status["VmRSS"], "code": code}


def curses_floor(floor):
    """The minimal ncursesw program's VmHWM once it has drawn its screen, in kB."""
    console = db.Pty(raw=False)
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color"}
    proc = subprocess.Popen([floor], stdin=console.slave, stdout=console.slave,
                            stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        deadline = time.monotonic() + 30
        while b"ready" not in db.ESCAPES.sub(b"", console.data):
            if time.monotonic() > deadline or proc.poll() is not None:
                sys.exit("the minimal ncursesw program did not draw its screen")
            console.pump(0.5)
        hwm = kilobytes(status_fields(proc.pid, "VmHWM")["VmHWM"])
        console.type(b"q")
        proc.wait(timeout=10)
        return hwm
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        console.close()


def rows(build, runs):
    binary = db.program(build, "quarrybox")
    floor = db.program(build, "curses_floor")
    calls, floors = db.alternate(runs, lambda: local_logon(binary, SECONDS_AT_MENU),
                                 lambda: curses_floor(floor))
    for call in calls:
        percent = 100.0 * call["used"] / call["waited"]
        print("start to name prompt %.0f ms, name to logo %.0f ms; CPU at the main menu %.3f s"
              " in %.1f s = %.2f%% of one core (limit %.0f%%)%s; wake-ups %.1f per second;"
              " peak resident memory %s (resident now %s); exit code after Q %d"
              % (1000 * call["prompt"], 1000 * call["logo"], call["used"], call["waited"],
                 percent, CPU_LIMIT_PERCENT,
                 "" if call["ran"] is None else " (scheduler's count %.4f s)" % call["ran"],
                 call["wakeups"], call["hwm"], call["rss"], call["code"]))
        if percent >= CPU_LIMIT_PERCENT:
            print("FAIL: the idle door uses %.2f%% of a core" % percent)
    print("minimal ncursesw program: %s kB" % " ".join("%d" % f for f in floors))
    hwm = [kilobytes(c["hwm"]) for c in calls]
    ratios = [d / f for d, f in zip(hwm, floors)]
    return [db.Row("peak memory (VmHWM) at the main menu, local logon",
                   "%.1f MB" % (db.median(hwm) / 1024),
                   "%.1f MB (a minimal ncursesw program)" % (db.median(floors) / 1024),
                   db.ratio_text(db.median(ratios)), "< 6 MB")]


if __name__ == "__main__":
    db.script_main(rows, __doc__, RUNS)
