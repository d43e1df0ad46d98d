#!/usr/bin/env python3
"""Download throughput through the door against lrzsz alone, in turn, RUNS times.

The door runs a remote call with the sysop's console on a pty of its own; the caller
adds one file to the basket, picks the protocol and continues, and lrzsz's receiver
takes the file on the caller's side:

  ZModem on a pty:    the door's line a pty (DOOR.SYS on COM1 at 38400 bps, the line on
                      its standard input and output); rz on the pty master once the
                      sender has announced itself, as a terminal program's
                      auto-download would. Peer: sz on a pty slave, rz on its master
                      once sz has announced itself.
  YModem on a pty:    the same with rb, started once the driver has said on the
                      console that it runs, behind a relay to the master (as a
                      terminal program runs it: on the master itself its terminal
                      modes would be the sender's too). Peer: sb on a pty slave, rb
                      behind the same relay. A tenth of the size: sb sends 128-byte
                      blocks and waits for each.
  ZModem on telnet:   the door on a telnet socket (DOOR32.SYS), the caller's telnet
                      client relaying it to rz once the sender has announced itself.
                      Peer: sz behind the same relays without the door: the protocol
                      driver run by itself on a socket, the same telnet client and rz.

Each transfer is timed from the sender's first header (YModem: the driver's start) to
the receiver's end; the door's span from "C" (Continue) is shown too. The ratios are
peer time / door time, that is door throughput / peer throughput.

Usage: download_throughput.py BUILD_DIR [RUNS] [MEGABYTES]
"""
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

import door_bench as db

RUNS = 3  # runs of each measure and its floor, in turn

ZRQINIT = b"**\x18B00"  # the hex header a ZModem sender opens with
DRIVER_RUNS = b"dsz: runs "  # the protocol driver's first line on the console
RECEIVERS = {"z": "rz", "y": "rb"}
YMODEM_BLOCK = 128
IAC, WILL, DO, SB, SE = 0xFF, 0xFB, 0xFD, 0xFA, 0xF0


class TelnetClient:
    """The caller's telnet client: reads what the door sends as a pty's master is read
    (the Door pumps it while reading is on), agrees to every option offered, and
    relays the line to a receiver for the transfer."""

    def __init__(self, sock):
        self.sock = sock
        self.master = sock.fileno()
        sock.setblocking(False)
        self.data = bytearray()
        self.reading = True
        self.state, self.verb = "data", 0

    def decode(self, chunk):
        """The data bytes of chunk; the answers to the door's offers are sent."""
        if self.state == "data" and IAC not in chunk.replace(b"\xff\xff", b""):
            return chunk.replace(b"\xff\xff", b"\xff")
        data, answers = bytearray(), bytearray()
        for b in chunk:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    data.append(b)
            elif self.state == "iac":
                self.verb = b
                if b == IAC:
                    data.append(b)
                self.state = "verb" if WILL <= b <= 0xFE else "sub" if b == SB else "data"
            elif self.state == "verb":
                if self.verb in (WILL, DO):
                    answers += bytes([IAC, DO if self.verb == WILL else WILL, b])
                self.state = "data"
            elif self.state == "sub":
                self.state = "subiac" if b == IAC else "sub"
            else:
                self.state = "data" if b == SE else "sub"
        if answers:
            self.send(bytes(answers))
        return bytes(data)

    def send(self, data):
        blocking = self.sock.getblocking()
        self.sock.setblocking(True)
        self.sock.sendall(data)
        self.sock.setblocking(blocking)

    def read(self):
        got, since = 0, len(self.data)
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:  # nothing more, or the door's side is gone
                break
            if not chunk:
                break
            self.data += self.decode(chunk)
            got += len(chunk)
        db.answer_requests(self, since)
        return got

    pump = db.Pty.pump
    wait_for = db.Pty.wait_for

    def type(self, keys):
        self.send(self.encode(keys))

    def hand_over(self):
        self.reading = False
        self.sock.setblocking(True)

    def take_back(self):
        self.sock.setblocking(False)
        self.reading = True

    def close(self):
        self.sock.close()

    @staticmethod
    def encode(chunk):
        return chunk.replace(b"\xff", b"\xff\xff")


def relay(line, receiver, decode, encode):
    """Copies between the line's descriptor and the receiver's socket, decoded on the
    way to the receiver and encoded on the way back, until either side ends; the end
    of the line is passed on (a sender that has ended may have flushed away its last
    bytes, which the receiver would otherwise wait for)."""
    fd = receiver.fileno()
    try:
        while True:
            ready, _, _ = select.select([line, fd], [], [])
            for source, target, convert in ((line, fd, decode), (fd, line, encode)):
                if source not in ready:
                    continue
                chunk = os.read(source, 65536)
                if not chunk:
                    raise EOFError
                data = convert(chunk)
                while data:
                    data = data[os.write(target, data):]
    except (OSError, EOFError):
        receiver.shutdown(socket.SHUT_WR)


def wait_for_end(proc, door, timeout=600):
    """The moment the process ends, the door's console served meanwhile."""
    pidfd = os.pidfd_open(proc.pid)
    try:
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                proc.kill()
                sys.exit("%s did not end" % proc.args[0])
            if door:
                ended = door.pump(left, [pidfd])
            else:
                ended, _, _ = select.select([pidfd], [], [], left)
            if ended:
                return time.monotonic()
    finally:
        os.close(pidfd)
        proc.wait()


def receive(argv, directory, line, door=None, decode=db.Pty.decode, encode=db.Pty.encode):
    """Runs the receiver in directory until it ends, the door's console served
    meanwhile, behind a relay to the line's descriptor as a terminal program runs its
    receiver: on a pty's master the receiver's terminal modes would be the sender's
    too, and its flush of them at its end would throw away its last words."""
    pair = socket.socketpair()
    copier = threading.Thread(target=relay, args=(line, pair[0], decode, encode))
    copier.start()
    receiver = pair[1].fileno()
    try:
        rz = subprocess.Popen(argv, cwd=directory, stdin=receiver, stdout=receiver,
                              stderr=subprocess.DEVNULL)
        ended = wait_for_end(rz, door)
    finally:
        pair[1].close()  # the receiver's end gone: the relay ends
        copier.join(timeout=60)
        pair[0].close()
    if rz.returncode != 0:
        sys.exit("%s failed" % argv[0])
    return ended


def received_file(directory, name):
    for entry in os.listdir(directory):
        if entry.upper() == name.upper():
            return os.path.join(directory, entry)
    sys.exit("%s was not received" % name)


def check_received(payload, directory, what):
    if subprocess.run(["cmp", "-s", payload, received_file(directory, "BIG.BIN")]).returncode:
        sys.exit("the file received %s differs" % what)


def listening_pair():
    """A connected loopback TCP pair: (the BBS's end, the caller's end)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    server, _ = listener.accept()
    listener.close()
    return server, client


def door_dir_with(payload, drop_file=("DOOR.SYS", None), bbs=b"GAP"):
    door_dir = db.make_door_dir([db.catalogue_record(0, b"BIG.BIN")],
                                db.settings_record(logoff_toggle=False), drop_file, bbs)
    shutil.copyfile(payload, os.path.join(door_dir, "files", "BIG.BIN"))
    return door_dir


def fill_basket(door, payload, protocol):
    door.caller.type(b"d")
    door.wait_caller([db.BASKET_PROMPT])
    since = len(door.caller.data)
    door.caller.type(b"a")
    door.wait_caller([b"Filename : "], since)
    door.caller.type(b"BIG.BIN\r")
    door.wait_caller([b"Total Download Bytes : [%d]" % os.path.getsize(payload)], since)
    door.wait_caller([db.BASKET_PROMPT], since)
    if protocol == "y":
        since = len(door.caller.data)
        door.caller.type(b"p")
        door.wait_caller([b"[G] : "], since)
        door.caller.type(b"y")
        door.wait_caller([b"YModem"], since)
        door.wait_caller([db.BASKET_PROMPT], since)


def door_run(build, payload, work, protocol, telnet=False):
    """Seconds from "C" to the receiver's end, and of the transfer alone."""
    incoming = tempfile.mkdtemp(dir=work)
    if telnet:
        server, client = listening_pair()
        door_dir = door_dir_with(payload, ("door32.sys", db.door32_sys(server.fileno())),
                                 b"DOOR32")
        caller = TelnetClient(client)
        door = db.Door(db.program(build, "quarrybox"), door_dir, caller=caller,
                       pass_fds=(server.fileno(),))
        server.close()
    else:
        door_dir = door_dir_with(payload)
        door = db.Door(db.program(build, "quarrybox"), door_dir)
    try:
        door.to_menu()
        fill_basket(door, payload, protocol)
        started = time.monotonic()
        door.caller.type(b"c")
        if protocol == "y":
            door.wait_console(DRIVER_RUNS, timeout=120)
        else:
            door.wait_bytes(ZRQINIT, timeout=120)
        announced = time.monotonic()
        since = len(door.caller.data)
        door.caller.hand_over()
        ended = receive([RECEIVERS[protocol], "-y"], incoming, door.caller.master, door,
                        door.caller.decode, door.caller.encode)
        door.caller.take_back()
        door.wait_caller([db.MENU_PROMPT], since, timeout=60)
        door.quit()
    finally:
        door.end()
        shutil.rmtree(door_dir, ignore_errors=True)
    check_received(payload, incoming, "through the door")
    return ended - started, ended - announced


def direct_run(payload, work, protocol):
    """sz (sb) on a pty slave to rz (rb) on its master: seconds of the transfer."""
    incoming = tempfile.mkdtemp(dir=work)
    pty = db.Pty(raw=True)
    sender = [{"z": "sz", "y": "sb"}[protocol], payload]
    started = time.monotonic()
    proc = subprocess.Popen(sender, stdin=pty.slave, stdout=pty.slave, stderr=subprocess.DEVNULL)
    # Only the sender holds the slave, so that the receiver sees the line close as the
    # sender ends: its last flush of its terminal can take its final "OO" away on a
    # pty, and rz would wait for it.
    os.close(pty.slave)
    try:
        if protocol == "z":
            pty.wait_for(ZRQINIT)
            started = time.monotonic()
        pty.hand_over()
        ended = receive([RECEIVERS[protocol], "-y"], incoming, pty.master)
        if proc.wait(timeout=60) != 0:
            sys.exit("%s failed" % sender[0])
    finally:
        os.close(pty.master)
    check_received(payload, incoming, "directly")
    return ended - started


def telnet_peer_run(build, payload, work):
    """The driver alone on a socket (handle 3), behind the same telnet client, to rz:
    seconds from the sender's first header to rz's end."""
    incoming = tempfile.mkdtemp(dir=work)
    server, client = listening_pair()
    caller = TelnetClient(client)
    to_handle_3 = ("import os, sys; os.dup2(int(sys.argv[1]), 3); "
                   "os.execv(sys.argv[2], sys.argv[2:])")
    driver = subprocess.Popen(
        [sys.executable, "-c", to_handle_3, str(server.fileno()), db.program(build, "dsz"),
         "port", "1", "sz", os.path.basename(payload)],
        cwd=os.path.dirname(payload), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, pass_fds=(server.fileno(),),
        env=dict(os.environ, QUARRYBOX_LINE="telnet"))  # as the door tells it
    server.close()
    try:
        caller.wait_for(ZRQINIT)
        started = time.monotonic()
        caller.hand_over()
        ended = receive(["rz", "-y"], incoming, caller.master, None, caller.decode, caller.encode)
        if driver.wait(timeout=60) != 0:
            sys.exit("the driver failed on its own")
    finally:
        caller.close()
    check_received(payload, incoming, "from the driver alone")
    return ended - started


def throughput(seconds, size, block=None):
    text = "%.2f s, %.1f MB/s" % (seconds, size / 1e6 / seconds)
    if block:
        text += ", %.2f ms per %d-byte block" % (1000 * seconds / (size / block), block)
    return text


def rows(build, runs, megabytes=20):
    for name in ("sz", "rz", "sb", "rb"):
        if shutil.which(name) is None:
            sys.exit("lrzsz's %s is not installed" % name)
    result = []
    with tempfile.TemporaryDirectory(prefix="quarrybox-bench-") as work:
        def payload_of(size):
            path = os.path.join(work, "%d" % size, "BIG.BIN")
            if not os.path.exists(path):
                os.mkdir(os.path.dirname(path))
                db.write(path, os.urandom(size))
            return path

        big = payload_of(megabytes * 1000 * 1000)
        # YModem waits for every 128-byte block (sb sends no 1 KB blocks unless asked):
        # a tenth of the size tells the same in a tenth of the time.
        small = payload_of(megabytes * 100 * 1000)
        cases = [
            ("ZModem %d MB through the door, sysop console on a pty" % megabytes, big, None,
             lambda: door_run(build, big, work, "z"), lambda: direct_run(big, work, "z"),
             "direct sz->rz", ">= 0.97"),
            ("YModem %g MB, same" % (megabytes / 10), small, YMODEM_BLOCK,
             lambda: door_run(build, small, work, "y"), lambda: direct_run(small, work, "y"),
             "direct sb->rb", ">= 0.95"),
            ("ZModem %d MB on a DOOR32 telnet socket" % megabytes, big, None,
             lambda: door_run(build, big, work, "z", telnet=True),
             lambda: telnet_peer_run(build, big, work), "sz behind the same telnet relay",
             ">= 0.97"),
        ]
        for measure, payload, block, door, peer, peer_name, goal in cases:
            doors, peers = db.alternate(runs, door, peer)
            for (span, transfer), alone in zip(doors, peers):
                print("%s: door from Continue %.3f s, transfer %.3f s; %s %.3f s"
                      % (measure, span, transfer, peer_name, alone))
            size = os.path.getsize(payload)
            transfers = [t for _, t in doors]
            ratios = [p / t for p, t in zip(peers, transfers)]
            result.append(db.Row(measure, throughput(db.median(transfers), size, block),
                                 "%s %s" % (peer_name, throughput(db.median(peers), size, block)),
                                 db.ratio_text(db.median(ratios)), goal))
    return result


if __name__ == "__main__":
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    db.script_main(lambda build, runs: rows(build, runs, megabytes), __doc__, RUNS)
