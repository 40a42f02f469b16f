#!/usr/bin/python3
"""A real FTP server (pyftpdlib) standing in for the fax device in tests.

It serves the account "printctrl" with a home folder whose
printer/teldoc_rslt holds the result files the test puts there, on a free
loopback port. When it listens it writes "READY <port>" to --ready, or
prints it when there is no --ready. Every command it receives goes to --log, one
line each, with the argument of PASS replaced by "****".

  real_server.py --root DIR [--password PW] [--log FILE] [--ready FILE]
                 [--host 127.0.0.1] [--port 0] [--watch-stdin]
                 [--stop-file FILE] [--max-seconds N]

--watch-stdin ends the server when its standard input closes, so that a
test process that dies takes its server with it; where no pipe can be
given (a Windows program under Wine), --stop-file ends it when that file
appears and --max-seconds bounds its life.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

from server_common import announce_ready, watch_stop

USER = "printctrl"
RESULT_DIR = "printer/teldoc_rslt"




def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--password", default="mobrilt")
    ap.add_argument("--log")
    ap.add_argument("--ready")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--watch-stdin", action="store_true")
    ap.add_argument("--stop-file")
    ap.add_argument("--max-seconds", type=float)
    args = ap.parse_args()

    logging.basicConfig(level=logging.ERROR)
    os.makedirs(os.path.join(args.root, RESULT_DIR), exist_ok=True)

    log = open(args.log, "a", buffering=1, encoding="latin-1") if args.log else None

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if log:
                shown = "PASS ****" if cmd == "PASS" else line
                log.write(shown + "\n")
            return FTPHandler.pre_process_command(self, line, cmd, arg)

    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "fax device ready"
    Handler.auth_failed_timeout = 0.05  # answer a wrong password at once

    server = FTPServer((args.host, args.port), Handler)
    port = server.socket.getsockname()[1]
    line = "READY %d" % port
    announce_ready(args.ready, line)

    if args.watch_stdin:
        def watch():
            sys.stdin.buffer.read()
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()

    watch_stop(args.stop_file, args.max_seconds, args.ready)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
