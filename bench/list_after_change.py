#!/usr/bin/env python3
"""L's first page on a remote call with a full catalogue of 32767 entries whose files
are named in lower case on disk (the catalogue names them in upper case), the sysop's
console on a pty: the time from the echo of L to the page's prompt, less the pause
every menu answer takes,

  after a change: a file made and removed in files/ just before L, so that the
                  directory changed within the last two seconds;
  otherwise:      L again once files/ has been left alone for more than two seconds;

in turn, RUNS times.

Usage: list_after_change.py BUILD_DIR [RUNS]
"""
import os
import shutil
import time

import door_bench as db

RUNS = 5  # runs of each measure and its floor, in turn

ENTRIES = 32767
SETTLED = 2.5  # seconds without a change to files/ before the "otherwise" case


def make_door_dir():
    names = [b"F%05d.ZIP" % n for n in range(ENTRIES)]
    door_dir = db.make_door_dir(db.catalogue_record(n, name) for n, name in enumerate(names))
    for name in names:
        open(os.path.join(door_dir, "files", name.decode().lower()), "wb").close()
    return door_dir


def first_page(call):
    """Seconds from the echo of L to the page's prompt, less the menu pause; back at
    the menu afterwards."""
    since = len(call.caller.data)
    call.caller.type(b"l")
    call.wait(lambda: True if len(call.caller.data) > since else None, "an echo")
    echoed = time.monotonic()
    call.wait_caller([db.PAGE_PROMPT], since)
    took = time.monotonic() - echoed - db.MENU_PAUSE
    call.settle(0.1)
    since = len(call.caller.data)
    call.caller.type(b"n")
    call.wait_caller([db.MENU_PROMPT], since)
    call.settle(0.1)
    return took


def rows(build, runs):
    binary = db.program(build, "quarrybox")
    door_dir = make_door_dir()
    files = os.path.join(door_dir, "files")
    try:
        call = db.Door(binary, door_dir)
        try:
            call.to_menu()

            def after_change():
                marker = os.path.join(files, "changed.tmp")
                open(marker, "wb").close()
                os.remove(marker)
                return first_page(call)

            def otherwise():
                call.serve(SETTLED)
                return first_page(call)

            changed, settled = db.alternate(runs, after_change, otherwise)
            call.quit()
        finally:
            call.end()
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)
    print("L's first page after a change: %s ms; otherwise: %s ms"
          % (" ".join("%.1f" % (1000 * t) for t in changed),
             " ".join("%.1f" % (1000 * t) for t in settled)))
    ratios = [c / s for c, s in zip(changed, settled)]
    return [db.Row("L: first page within 2 s of a change to files/ (names in lower case on disk)",
                   "%.0f ms" % (1000 * db.median(changed)),
                   "%.0f ms otherwise" % (1000 * db.median(settled)),
                   db.ratio_text(db.median(ratios)), "<= 10 ms always")]


if __name__ == "__main__":
    db.script_main(rows, __doc__, RUNS)
