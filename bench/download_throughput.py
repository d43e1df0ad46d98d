#!/usr/bin/env python3
"""Download throughput through the door against lrzsz alone, over the same kind of pty.

The door runs a remote call on a pty (DOOR.SYS on COM1 at 38400 bps, the line on its
standard input and output, no sysop console); the caller adds one file to the basket
and continues, and lrzsz's rz receives it on the pty master once the sender has
announced itself, as a terminal program's auto-download would. Measured:

  door span:      from "C" (Continue) to the end of rz;
  less its waits: the span without the door's fixed waits before the copy (the
                  echo of "Continue", 250 ms, and the copy notice, 1000 ms);
  door transfer:  from the sender's first ZModem header to the end of rz;
  direct:         sz on a pty slave to rz on its master, same file, same run.

The ratios are direct time / door time, that is door throughput / direct throughput.

Usage: download_throughput.py BUILD_DIR [MEGABYTES] [RUNS]
"""
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import tty

TARGET_RATIO = 0.9
# The door's own waits between "C" and the driver's start: the echo of "Continue" and
# the notice before the copy.
FIXED_WAITS = 0.25 + 1.0
ZRQINIT = b"**\x18B00"  # the hex header a ZModem sender opens with
CURSOR_QUERY = b"\x1b[6n"
# Colour and cursor sequences, taken out before the door's text is looked for.
ESCAPES = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]")


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def door_sys():
    lines = [""] * 38
    lines[0], lines[1], lines[3] = "COM1:", "38400", "1"
    lines[9] = lines[35] = "Bench Caller"
    lines[10], lines[11] = "Springfield", "555-0100"
    lines[14], lines[18], lines[19], lines[37] = "100", "60", "GR", "N"
    return crlf(lines)


def catalogue_record(position, name):
    r = bytearray(495)
    r[0:4] = struct.pack("<i", position)
    r[4] = len(name)
    r[5:5 + len(name)] = name.encode()
    desc = b"Benchmark file"
    r[17] = len(desc)
    r[18:18 + len(desc)] = desc
    r[477] = 1
    return bytes(r)


def settings(logoff_toggle):
    r = bytearray(1797)

    def put(at, text):
        r[at] = len(text)
        r[at + 1:at + 1 + len(text)] = text.encode()

    r[0], r[1], r[4] = int(logoff_toggle), 1, 1
    r[2:4] = struct.pack("<h", 32767)
    put(5, "dsz")
    put(517, "sz")
    put(773, "sb")
    put(1029, "sb -g")
    put(1285, "sx")
    return bytes(r)


def prepare_door_dir(path, payload):
    os.makedirs(os.path.join(path, "data"))
    os.makedirs(os.path.join(path, "files"))
    with open(os.path.join(path, "door.cfg"), "wb") as f:
        f.write(crlf(["GAP", ".", "free line", "free line", "0"]))
    with open(os.path.join(path, "DOOR.SYS"), "wb") as f:
        f.write(door_sys())
    with open(os.path.join(path, "data", "Stats.Dat"), "wb") as f:
        f.write(catalogue_record(0, "BIG.BIN"))
    with open(os.path.join(path, "data", "Stats2.Dat"), "wb") as f:
        f.write(settings(False))
    shutil.copyfile(payload, os.path.join(path, "files", "BIG.BIN"))


class Caller:
    """The caller's side of the line: reads what the door sends, answers its cursor
    query, types keys."""

    def __init__(self, master):
        self.master = master
        self.seen = b""

    def wait_for(self, text, timeout=30.0):
        deadline = time.monotonic() + timeout
        start = len(self.seen)
        while text not in ESCAPES.sub(b"", self.seen[max(0, start - 200):]):
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no %r from the door; the last bytes: %r" % (text, self.seen[-300:]))
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                raise RuntimeError("the line closed while waiting for %r" % text)
            if CURSOR_QUERY in chunk:
                os.write(self.master, b"\x1b[25;1R")
            self.seen += chunk
        return time.monotonic()

    def type(self, keys):
        os.write(self.master, keys)


def receive(master, directory):
    """Runs rz in directory on the pty master until it ends."""
    rz = subprocess.Popen(["rz", "-y"], cwd=directory, stdin=master, stdout=master,
                          stderr=subprocess.DEVNULL)
    if rz.wait(timeout=600) != 0:
        raise RuntimeError("rz failed")


def received_file(directory, name):
    for entry in os.listdir(directory):
        if entry.upper() == name.upper():
            return os.path.join(directory, entry)
    raise RuntimeError("%s was not received" % name)


def same_file(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


def door_run(binary, payload, work):
    door_dir = os.path.join(work, "door")
    incoming = os.path.join(work, "incoming-door")
    prepare_door_dir(door_dir, payload)
    os.makedirs(incoming)
    master, slave = os.openpty()
    tty.setraw(slave)
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": "/tmp",
        "TERM": "xterm",
        "QUARRYBOX_CONSOLE": "none",
        "QUARRYBOX_COM1": "stdio",
    }
    err = open(os.path.join(work, "door.err"), "wb")
    door = subprocess.Popen([binary, "door.cfg"], cwd=door_dir, env=env, stdin=slave,
                            stdout=slave, stderr=err, start_new_session=True)
    os.close(slave)
    caller = Caller(master)
    try:
        caller.wait_for(b"PAUSE")
        caller.type(b" ")
        caller.wait_for(b"[ Which ] : ")
        caller.type(b"d")
        caller.wait_for(b"[Q]uit : ")
        caller.type(b"a")
        caller.wait_for(b"Filename : ")
        caller.type(b"BIG.BIN\r")
        caller.wait_for(b"Total Download Bytes : [%d]" % os.path.getsize(payload))
        caller.wait_for(b"[Q]uit : ")
        started = time.monotonic()
        caller.type(b"c")
        caller.wait_for(ZRQINIT, timeout=120.0)
        announced = time.monotonic()
        receive(master, incoming)
        ended = time.monotonic()
        caller.wait_for(b"[ Which ] : ", timeout=60.0)
        caller.type(b"q")
        door.wait(timeout=30)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        os.close(master)
        err.close()
    if not same_file(payload, received_file(incoming, "BIG.BIN")):
        raise RuntimeError("the file received through the door differs")
    return ended - started, ended - announced


def direct_run(payload, work):
    incoming = os.path.join(work, "incoming-direct")
    os.makedirs(incoming)
    master, slave = os.openpty()
    tty.setraw(slave)
    tty.setraw(master)
    started = time.monotonic()
    sz = subprocess.Popen(["sz", payload], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL)
    # Only sz holds the slave, so that rz sees the line close as sz ends: sz's last
    # flush of its terminal can take its final "OO" away on a pty, and rz would wait
    # for it.
    os.close(slave)
    receive(master, incoming)
    if sz.wait(timeout=60) != 0:
        raise RuntimeError("sz failed")
    ended = time.monotonic()
    os.close(master)
    if not same_file(payload, received_file(incoming, os.path.basename(payload))):
        raise RuntimeError("the file received directly differs")
    return ended - started


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    binary = os.path.join(build, "src", "main", "quarrybox")
    for program in (binary, os.path.join(build, "src", "main", "dsz")):
        if not os.access(program, os.X_OK):
            sys.exit("not built: %s" % program)
    for program in ("sz", "rz"):
        if shutil.which(program) is None:
            sys.exit("lrzsz's %s is not installed" % program)

    size = megabytes * 1000 * 1000
    spans, transfers, directs = [], [], []
    with tempfile.TemporaryDirectory(prefix="quarrybox-bench-") as top:
        payload = os.path.join(top, "BIG.BIN")
        with open(payload, "wb") as f:
            f.write(os.urandom(size))
        for run in range(runs):
            work = os.path.join(top, "run%d" % run)
            os.makedirs(work)
            span, transfer = door_run(binary, payload, work)
            direct = direct_run(payload, work)
            spans.append(span)
            transfers.append(transfer)
            directs.append(direct)
            print("run %d: door span %.3f s, door transfer %.3f s, direct %.3f s"
                  % (run + 1, span, transfer, direct))

    span, transfer, direct = (statistics.median(x) for x in (spans, transfers, directs))
    mb = size / 1e6
    print("file: %d bytes; medians of %d runs" % (size, runs))
    print("direct sz -> rz:         %.3f s  %.1f MB/s" % (direct, mb / direct))
    print("door, Continue to end:   %.3f s  %.1f MB/s  ratio %.2f" % (span, mb / span, direct / span))
    rest = span - FIXED_WAITS
    print("door, less its waits:    %.3f s  %.1f MB/s  ratio %.2f  (%.2f s of fixed waits)"
          % (rest, mb / rest, direct / rest, FIXED_WAITS))
    print("door, transfer alone:    %.3f s  %.1f MB/s  ratio %.2f"
          % (transfer, mb / transfer, direct / transfer))
    print("target ratio %.2f: %s" % (TARGET_RATIO, "met" if direct / span >= TARGET_RATIO else "not met"))


if __name__ == "__main__":
    main()
