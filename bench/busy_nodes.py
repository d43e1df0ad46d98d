#!/usr/bin/env python3
"""Four nodes of the door, each a remote call on a pty of its own (no sysop console), all
at the main menu; then D pressed on all four at once, ROUNDS times a run (Q back to the
main menu in between). A node's time is from its key to its basket's prompt, less the
pause every menu answer takes (or its exit code, when it stopped instead).

The goal is that no node waits longer than the other nodes' writes take. Most of a
node's time has nothing to do with the flag (the menu's pause, the scan, the screens),
and from one round to the next it moves by a tenth of a millisecond or more, the same
for all four nodes: more than the writes take. So four more nodes, on four door
directories of their own where they never meet, press D at once in the same run, round
by round in turn with the four that share one: they are the floor of everything that is
not the flag. The wait is read within each round, as the spread between the first node
at its basket and the last (the first to write waits for no one, the last for the other
three). The wait the flag adds is that spread on the shared directory less the
spread on the separate ones, which is only the nodes' own jitter (the median over all
rounds of each). The others' writes are three locked writes of the floor (the busy flag
made, the marks file written over in place and cut after its record where it was
longer, the flag removed), timed in the same run; the floor neither empties the file
first nor cuts it to the length it already has: on this host each costs more than the
write and would hide as much wait. The ratio is the added wait
against those writes. The last node's time is shown for both, and how many nodes met the
flag (showed "Waiting to access").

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
ROUNDS = 6  # D on all four nodes at once, per run

NODES = 4
LOCKED_WRITES = 1  # per D: the basket's marks file, written whole
FLAG_LINE = b"BUSY BUSY BUSY\r\n"
MARK_SIZE = 22  # bytes of a marks record
WAITING = b"Waiting to access "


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
    fd = os.open(marks, os.O_RDWR | os.O_CREAT, 0o644)
    os.write(fd, bytes(MARK_SIZE))
    if os.fstat(fd).st_size != MARK_SIZE:
        os.ftruncate(fd, MARK_SIZE)
    os.close(fd)
    os.remove(flag)
    return time.perf_counter() - t0


class Round:
    """One D on every node: each node's seconds (or the exit code of a node that stopped
    instead) and how many of them met another's flag."""

    def __init__(self, took, met):
        self.took, self.met = took, met
        self.times = sorted(t for t in took if not isinstance(t, str))
        self.complete = len(self.times) == len(took)


def press_d(nodes):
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
    met = sum(WAITING in db.ESCAPES.sub(b"", n.caller.data[s:]) for n, s in zip(nodes, since))
    return Round(took, met)


def back_to_menu(nodes):
    """Q in every basket, and each node's main menu drawn again."""
    since = [len(n.caller.data) for n in nodes]
    for n in nodes:
        n.caller.type(b"q")
    for n, s in zip(nodes, since):
        n.wait_caller([db.MENU_PROMPT], s)
    for n in nodes:
        n.settle(0.05)


def start_nodes(binary, door_dirs):
    """A node on each door directory (node k on the k-th), started one after the other
    and taken to the main menu."""
    nodes = []
    try:
        for node, door_dir in enumerate(door_dirs, 1):
            nodes.append(db.Door(binary, door_dir, args=("node%d.cfg" % node,), console=False))
            nodes[-1].to_menu()
    except BaseException:
        end(nodes)
        raise
    return nodes


def end(nodes):
    for n in nodes:
        n.end()


def rounds_in_turn(binary, shared, own):
    """Four nodes on the shared door directory and four on one each, all at the main
    menu; then ROUNDS times D on all four of one set at once and then of the other, so
    that both see the machine in the same state. The rounds of each set."""
    sets = []
    try:
        sets.append(start_nodes(binary, [shared] * NODES))
        sets.append(start_nodes(binary, own))
        results = ([], [])
        for i in range(ROUNDS):
            for nodes, rounds in zip(sets, results):
                if i:
                    back_to_menu(nodes)
                rounds.append(press_d(nodes))
            if not all(rounds[-1].complete for rounds in results):
                break
        return results
    finally:
        for nodes in sets:
            end(nodes)


def last_and_spread(runs):
    """The median over the complete rounds of the last node's time at its basket, and of
    the spread between the first and the last."""
    complete = [r for rounds in runs for r in rounds if r.complete]
    if not complete:
        sys.exit("no round in which every node showed its basket")
    return (statistics.median(r.times[-1] for r in complete),
            statistics.median(r.times[-1] - r.times[0] for r in complete))


def stops(runs):
    return sorted(t for rounds in runs for r in rounds for t in r.took if isinstance(t, str))


def rows(build, runs):
    binary = db.program(build, "quarrybox")
    shared = make_door_dir()
    own = [make_door_dir() for _ in range(NODES)]
    floor_dir = db.make_door_dir(drop_file=None)
    try:
        def one_write():
            return statistics.median(locked_write(os.path.join(floor_dir, "data"))
                                     for _ in range(200))

        in_turn, writes = db.alternate(runs, lambda: rounds_in_turn(binary, shared, own),
                                       one_write)
        met = [r[0] for r in in_turn]
        apart = [r[1] for r in in_turn]
    finally:
        for d in [shared, floor_dir] + own:
            shutil.rmtree(d, ignore_errors=True)

    def show(name, results):
        for rounds in results:
            print("%s: %s" % (name, "  ".join(
                "/".join(t if isinstance(t, str) else "%.1f" % (1000 * t) for t in r.took)
                + " ms (%d met)" % r.met for r in rounds)))

    show("one door directory", met)
    show("a directory each", apart)
    print("one locked write: %s us" % " ".join("%.0f" % (1e6 * w) for w in writes))
    write = db.median(writes)
    others = (NODES - 1) * LOCKED_WRITES * write
    last, spread = last_and_spread(met)
    floor_last, floor_spread = last_and_spread(apart)
    meetings = sum(r.met for rounds in met for r in rounds)
    presses = sum(len(r.took) for rounds in met for r in rounds)
    door = "spread %.3f ms (last at %.2f ms); %d of %d met the flag" % (
        1000 * spread, 1000 * last, meetings, presses)
    stopped = stops(met) + stops(apart)
    if stopped:
        door += "; %d stopped instead (%s)" % (len(stopped), ", ".join(sorted(set(stopped))))
    floor = ("a directory each: spread %.3f ms (last at %.2f ms); the others' writes %.0f us"
             " (%.0f us each)" % (1000 * floor_spread, 1000 * floor_last, 1e6 * others,
                                  1e6 * write))
    return [db.Row("4 nodes pressing D at once: the wait the flag adds (%d locked write each)"
                   % LOCKED_WRITES, door, floor, db.ratio_text((spread - floor_spread) / others),
                   "no node waits longer than the others' writes take (<= 1)")]


if __name__ == "__main__":
    db.script_main(rows, __doc__, RUNS)
