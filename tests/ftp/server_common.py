"""What both test FTP servers need: telling that they are ready, and
stopping when told to or when their time is up."""
import os
import threading
import time


def announce_ready(path, line):
    """Tells the ready line: into the file at path, written so that a reader
    never sees half of it, or on standard output without a path."""
    if not path:
        print(line, flush=True)
        return
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(line + "\n")
    os.replace(tmp, path)
    # Whoever started us may wait for the end of our output: give it back.
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)


def watch_stop(stop_file, max_seconds, ready_file):
    """Ends the server when stop_file appears or max_seconds have passed;
    the ready file goes first, to tell that the server has stopped."""
    if not stop_file and not max_seconds:
        return
    end = time.monotonic() + max_seconds if max_seconds else None

    def watch():
        while True:
            stop = bool(stop_file) and os.path.exists(stop_file)
            if stop or (end is not None and time.monotonic() > end):
                if ready_file and os.path.exists(ready_file):
                    os.remove(ready_file)
                os._exit(0 if stop else 1)
            time.sleep(0.1)
    threading.Thread(target=watch, daemon=True).start()
