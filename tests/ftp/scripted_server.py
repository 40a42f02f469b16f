#!/usr/bin/python3
"""A scripted FTP device for the behaviours a real server will not show.

It listens on two free loopback ports: the FTP port the client under test
talks to, and a control port through which the test sets the script of the
next sessions and reads what the device saw. When both listen it writes
"READY <ftp port> <control port>" to --ready, or prints it without --ready.
--watch-stdin, --stop-file and --max-seconds end it as for real_server.py.

Control protocol: one request per connection, lines ending in LF.

  SCRIPT            followed by script lines and a line "END"; answers "OK".
                    Replaces the script and clears the record.
  LOG               waits until no session is open, then answers with the
                    record since the last SCRIPT and a line "END":
                      sessions <n>
                      cmd <line as received, escaped>      (one per line)
                      port <the six numbers of the last PORT>
                      data-connected <0 or 1>

Script lines (text values use backslash escapes such as \\r\\n and \\x00;
"{pause}" in a text splits it into pieces sent apart, with a pause between):

  greeting <text>         what the device says first (default a 220 line)
  greeting-silent         say nothing first
  urgent-first            send one byte of TCP urgent data before the greeting
  reply <VERB> <text>     the answer to VERB instead of the default
  silent <VERB>           never answer VERB
  hangup <VERB>           close the control connection instead of answering
  file <hex>              the bytes of the result file (default empty)
  chunks <n>,<n>,...      send the file in pieces of these sizes, with pauses
  pause <ms>              the length of every pause (default 100)
  data-from <address>     open the data connection from this local address
  no-data                 never open the data connection
  data-empty              open the data connection and close it at once

The data connection is opened after the answer to RETR, to the address and
port of the last PORT command; "226" follows once it is closed.
"""
import argparse
import socket
import sys
import threading
import time

from server_common import announce_ready, watch_stop

DEFAULT_REPLIES = {
    "USER": "331 password please\r\n",
    "PASS": "230 logged in\r\n",
    "CWD": "250 directory changed\r\n",
    "TYPE": "200 binary\r\n",
    "PORT": "200 port accepted\r\n",
    "RETR": "150 opening data connection\r\n",
}
DEFAULT_GREETING = "220 scripted device ready\r\n"
PAUSE_MARK = b"{pause}"


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def escape(data):
    out = []
    for b in data:
        c = chr(b)
        if c == "\\":
            out.append("\\\\")
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append("\\x%02x" % b)
    return "".join(out)


class Script:
    def __init__(self, lines=()):
        self.greeting = DEFAULT_GREETING.encode()
        self.replies = {k: v.encode() for k, v in DEFAULT_REPLIES.items()}
        self.silent = set()
        self.hangup = set()
        self.file = b""
        self.chunks = None
        self.data_from = None
        self.data = "file"  # file, none, empty
        self.urgent = False
        self.pause = 0.1
        for line in lines:
            self.apply(line)

    def apply(self, line):
        key, _, rest = line.partition(" ")
        if key == "greeting":
            self.greeting = unescape(rest)
        elif key == "greeting-silent":
            self.greeting = None
        elif key == "urgent-first":
            self.urgent = True
        elif key == "pause":
            self.pause = int(rest) / 1000.0
        elif key == "reply":
            verb, _, text = rest.partition(" ")
            self.replies[verb.upper()] = unescape(text)
        elif key == "silent":
            self.silent.add(rest.strip().upper())
        elif key == "hangup":
            self.hangup.add(rest.strip().upper())
        elif key == "file":
            self.file = bytes.fromhex(rest.strip())
        elif key == "chunks":
            self.chunks = [int(n) for n in rest.split(",") if n.strip()]
        elif key == "data-from":
            self.data_from = rest.strip()
        elif key == "no-data":
            self.data = "none"
        elif key == "data-empty":
            self.data = "empty"
        elif key:
            raise ValueError("unknown script line: " + line)


class Record:
    """What the device saw since the last script."""

    def __init__(self):
        self.sessions = 0
        self.commands = []
        self.port = None
        self.data_connected = False


class Device:
    def __init__(self):
        self.lock = threading.Condition()
        self.script = Script()
        self.open_sessions = 0  # live, not part of the record
        self.clear()

    def clear(self):
        # A session still open from before writes into the record it began with.
        self.record = Record()

    # ---- one FTP session -------------------------------------------------
    def session(self, conn):
        with self.lock:
            script, record = self.script, self.record
        try:
            self.converse(conn, script, record)
        except OSError:
            pass
        finally:
            conn.close()
            with self.lock:
                self.open_sessions -= 1
                self.lock.notify_all()

    def say(self, conn, script, text):
        pieces = text.split(PAUSE_MARK)
        for i, piece in enumerate(pieces):
            if i:
                time.sleep(script.pause)
            conn.sendall(piece)

    def converse(self, conn, script, record):
        # Pieces leave as they are written, in segments of their own.
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if script.urgent:
            conn.send(b"!", socket.MSG_OOB)
            time.sleep(script.pause)
        if script.greeting is not None:
            self.say(conn, script, script.greeting)
        pending = b""
        while True:
            while b"\n" not in pending:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                pending += chunk
            line, _, pending = pending.partition(b"\n")
            line += b"\n"
            with self.lock:
                record.commands.append(line)
            verb = line.split(b" ", 1)[0].strip().decode("latin-1").upper()
            if verb == "PORT":
                self.note_port(line, record)
            if verb in script.hangup:
                return
            if verb in script.silent:
                continue
            self.say(conn, script, script.replies.get(verb, b"502 not implemented\r\n"))
            if verb == "RETR":
                self.send_file(script, record)
                conn.sendall(b"226 transfer complete\r\n")

    def note_port(self, line, record):
        try:
            numbers = [int(n) for n in line[5:].strip().decode().split(",")]
        except ValueError:
            return
        if len(numbers) == 6:
            with self.lock:
                record.port = numbers

    def send_file(self, script, record):
        if script.data == "none" or record.port is None:
            return
        host = "%d.%d.%d.%d" % tuple(record.port[:4])
        port = record.port[4] * 256 + record.port[5]
        data = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            data.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            if script.data_from:
                data.bind((script.data_from, 0))
            data.settimeout(10)
            data.connect((host, port))
            with self.lock:
                record.data_connected = True
            if script.data == "empty":
                return
            if not script.chunks:
                data.sendall(script.file)
                return
            rest = script.file
            for size in script.chunks:
                data.sendall(rest[:size])
                rest = rest[size:]
                time.sleep(script.pause)
            if rest:
                data.sendall(rest)
        except OSError:
            pass
        finally:
            data.close()

    # ---- the control port ------------------------------------------------
    def control(self, conn):
        with conn, conn.makefile("rwb") as f:
            request = f.readline().strip().decode()
            if request == "SCRIPT":
                lines = []
                for raw in f:
                    text = raw.decode("latin-1").rstrip("\r\n")
                    if text == "END":
                        break
                    lines.append(text)
                try:
                    script = Script(lines)
                except ValueError as e:
                    f.write(("ERROR %s\n" % e).encode())
                    f.flush()
                    return
                with self.lock:
                    self.script = script
                    self.clear()
                f.write(b"OK\n")
            elif request == "LOG":
                with self.lock:
                    self.lock.wait_for(lambda: self.open_sessions == 0, timeout=30)
                    r = self.record
                    out = ["sessions %d" % r.sessions]
                    out += ["cmd " + escape(c) for c in r.commands]
                    if r.port:
                        out.append("port " + ",".join(str(n) for n in r.port))
                    out.append("data-connected %d" % int(r.data_connected))
                f.write(("\n".join(out) + "\nEND\n").encode("latin-1"))
            else:
                f.write(b"ERROR unknown request\n")
            f.flush()


def serve(listener, handler, on_accept=None):
    while True:
        conn, _ = listener.accept()
        if on_accept:
            on_accept()
        threading.Thread(target=handler, args=(conn,), daemon=True).start()




def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--ready")
    ap.add_argument("--watch-stdin", action="store_true")
    ap.add_argument("--stop-file")
    ap.add_argument("--max-seconds", type=float)
    args = ap.parse_args()

    device = Device()
    listeners = []
    for _ in range(2):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((args.host, 0))
        s.listen(16)
        listeners.append(s)
    ftp, control = listeners

    # A session counts as open from its accept, so that LOG waits for it.
    def opened():
        with device.lock:
            device.record.sessions += 1
            device.open_sessions += 1

    threading.Thread(target=serve, args=(ftp, device.session, opened), daemon=True).start()
    threading.Thread(target=serve, args=(control, device.control), daemon=True).start()

    line = "READY %d %d" % (ftp.getsockname()[1], control.getsockname()[1])
    announce_ready(args.ready, line)

    watch_stop(args.stop_file, args.max_seconds, args.ready)
    if args.watch_stdin:
        sys.stdin.buffer.read()
    else:
        threading.Event().wait()


if __name__ == "__main__":
    main()
