#!/usr/bin/python3
"""Writes the FTP fuzzer's seeds (whole dialogues, in the input format of
fuzz_ftp.cpp) into seeds/ beside this script."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FILE = bytes(range(14)) + b"\x12\x34" + b"\0" * 4 + b"\xab\xcd\x00\x07" + b"\0" * 4 + b"O\xe9\0\0" + b"20241231OVERFLOW"


def piece(data, kind=0):
    if len(data) > 255:
        return bytes([kind | 2, len(data) & 0xFF, len(data) >> 8]) + data
    return bytes([kind, len(data)]) + data


def dialogue(replies, file=FILE, flags=0, file_pieces=1):
    out = bytes([flags])
    for r in replies:
        for p in r if isinstance(r, list) else [r]:
            out += piece(p)
    step = max(1, len(file) // file_pieces)
    for i in range(0, len(file), step):
        out += piece(file[i:i + step], 1)
    return out


PLAIN = [b"220 ready\r\n", b"331 password\r\n", b"230 in\r\n", b"250 changed\r\n", b"200 binary\r\n",
         b"200 port\r\n", b"150 opening\r\n"]


def multi(code, *lines):
    return [code + b"-" + l + b"\r\n" for l in lines[:-1]] + [code + b" " + lines[-1] + b"\r\n"]


SEEDS = {
    "plain": dialogue(PLAIN),
    "multi_line_every_reply": dialogue([multi(r[:3], b"a", b"b c", r[4:-2]) for r in PLAIN]),
    "pieces_cut_inside_lines": dialogue([[b"2", b"20-We", b"lcome\r", b"\n220 ", b"ready\r\n"]] + PLAIN[1:]),
    "replies_run_together": dialogue([b"".join(PLAIN)]),
    "long_greeting": dialogue([multi(b"220", *[b"w" * 94] * 100)] + PLAIN[1:]),
    "over_long_lines": dialogue([b"220-" + b"d" * 2044 + b"220 not the end\r\n220 ready\r\n", PLAIN[1],
                                 b"230 " + b"p" * 3000 + b"\r\n"] + PLAIN[3:]),
    "full_buffer_without_line_end": dialogue([b"220" + b"x" * 2045] + PLAIN[1:]),
    "file_in_pieces": dialogue(PLAIN, file_pieces=8),
    "short_file": dialogue(PLAIN, file=FILE[:10]),
    "timeouts_inside": dialogue([[b"220-a\r\n", b"", b"220 b\r\n"]] + PLAIN[1:], flags=3),
    "login_refused": dialogue(PLAIN[:2] + [b"530 no\r\n"]),
}

os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(HERE, "seeds", name), "wb") as f:
        f.write(data)
