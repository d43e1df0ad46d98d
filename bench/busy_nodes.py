#!/usr/bin/env python3
"""Four nodes of the door on one door directory, each a remote call on a pty of its own
(no sysop console), all at the main menu; then D pressed on all four at once. Each node's time from its key to its basket's prompt,
less the pause every menu answer takes (or its exit code, when it stopped instead),
RUNS times; against one locked write (the busy flag made, the marks file written
whole, the flag removed) timed in the same run. The ratio: the largest spread in one run
between the first node at its basket and the last, against the writes of the other
three.

Usage: busy_nodes.py BUILD_DIR [RUNS]
"""
import os
import select
import shutil
import statistics
import sys
import time

import door_bench as db

RUNS = 5  # runs of each measure and its floor, in turn

NODES = 4
LOCKED_WRITES = 1  # per D: the basket's marks file, written whole
FLAG_LINE = b"BUSY BUSY BUSY\r\n"
MARK_SIZE = 22  # bytes of a marks record


def make_door_dir():
    door_dir = db.make_door_dir(db.sample_catalogue(), drop_file=None)
    for node in range(1, NODES + 1):
        drop = os.path.join(door_dir, "drop%d" % node)
        os.mkdir(drop)
        db.write(os.path.join(drop, "DOOR.SYS"), db.door_sys(node))
        db.write(os.path.join(door_dir, "node%d.cfg" % node),
                 db.door_config(drop=b"drop%d" % node))
    return door_dir


def locked_write(data_dir):
    """Seconds of one write under the busy flag, as a node makes it."""
    flag = os.path.join(data_dir, "busy.$$$")
    marks = os.path.join(data_dir, "Stats3.Dat")
    t0 = time.perf_counter()
    fd = os.open(flag, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, FLAG_LINE)
    os.close(fd)
    fd = os.open(marks, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, bytes(MARK_SIZE))
    os.close(fd)
    os.remove(flag)
    return time.perf_counter() - t0


def press_d(nodes):
    """D on every node at once; each node's seconds from its key to the basket's prompt,
    less the menu pause, or the exit code of a node that stopped instead."""
    since = [len(n.caller.data) for n in nodes]
    pressed = []
    for n in nodes:
        n.caller.type(b"d")
        pressed.append(time.monotonic())
    took = [None] * len(nodes)
    deadline = time.monotonic() + 120
    while None in took:
        if time.monotonic() > deadline:
            raise SystemExit("not every node showed its basket")
        waiting = [n.caller.master for n, t in zip(nodes, took) if t is None]
        select.select(waiting, [], [], 0.5)
        for i, n in enumerate(nodes):
            if took[i] is not None:
                continue
            n.caller.read()
            if db.BASKET_PROMPT in db.ESCAPES.sub(b"", n.caller.data[since[i]:]):
                took[i] = time.monotonic() - pressed[i] - db.MENU_PAUSE
            elif n.proc.poll() is not None:
                took[i] = "exit code %d" % n.proc.returncode
    return took


def at_once(binary, door_dir):
    """Four nodes started one after the other and taken to the main menu, then D on all
    four."""
    nodes = []
    try:
        for node in range(1, NODES + 1):
            nodes.append(db.Door(binary, door_dir, args=("node%d.cfg" % node,), console=False))
            nodes[-1].to_menu()
        return press_d(nodes)
    finally:
        for n in nodes:
            n.end()


def rows(build, runs):
    binary = db.program(build, "quarrybox")
    door_dir = make_door_dir()
    floor_dir = db.make_door_dir(drop_file=None)
    try:
        def one_write():
            return statistics.median(locked_write(os.path.join(floor_dir, "data"))
                                     for _ in range(200))

        results, writes = db.alternate(runs, lambda: at_once(binary, door_dir), one_write)
    finally:
        shutil.rmtree(door_dir, ignore_errors=True)
        shutil.rmtree(floor_dir, ignore_errors=True)
    for took in results:
        print("4 nodes pressing D at once: %s"
              % " / ".join(t if isinstance(t, str) else "%.3f s" % t for t in took))
    print("one locked write: %s us" % " ".join("%.0f" % (1e6 * w) for w in writes))
    write = db.median(writes)
    others = (NODES - 1) * LOCKED_WRITES * write
    waits = [sorted(t for t in took if not isinstance(t, str)) for took in results]
    stops = [t for took in results for t in took if isinstance(t, str)]
    seen = sorted(t for w in waits for t in w)
    if not seen:
        sys.exit("every node stopped in every run")
    # The worst run tells whether any node waited longer than the others' writes.
    spread = max(w[-1] - w[0] for w in waits if w)
    door = "%.3f to %.2f s" % (seen[0], seen[-1])
    if stops:
        door += "; %d of %d nodes stopped instead (%s)" % (
            len(stops), NODES * len(results), ", ".join(sorted(set(stops))))
    return [db.Row("4 nodes pressing D at once (%d locked write each)" % LOCKED_WRITES, door,
                   "%.0f us for one locked write; the others' writes %.2f ms"
                   % (1e6 * write, 1000 * others),
                   db.ratio_text(spread / others),
                   "no node waits longer than the others' writes take (<= 1)")]


if __name__ == "__main__":
    db.script_main(rows, __doc__, RUNS)
