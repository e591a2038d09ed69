#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/: one small file per
layout the parsers know. Run it again after changing it; the files are kept in the tree."""

import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def utf16(text, width):
    data = text.encode("utf-16-le")[: width - 2]
    return data + b"\0" * (width - len(data))


def header664(count, start="08/15/12 22:00:00", name="Anna"):
    return (struct.pack("<ii", 664, count) + utf16(start, 64) + utf16(name, 64)
            + struct.pack("<iiii", 170, 65, 45, 2) + utf16("note", 512))


def header344(count, start="12/31/99 23:59:58", name="J\xe9"):
    def ansi(text, width):
        data = text.encode("cp1252")[:width]
        return data + b"\0" * (width - len(data))
    return (struct.pack("<ii", 344, count) + ansi(start, 32) + ansi(name, 32)
            + struct.pack("<iiii", 165, 60, 40, 1) + ansi("c" * 256, 256))


def records(n, size):
    out = b""
    for i in range(n):
        out += b"\xee" * (size - 2) + bytes([40 + i % 200, 60 + (i * 7) % 41])
    return out


def recordings():
    seeds = {}
    for size in (2, 5, 6):
        seeds[f"current_{size}"] = header664(6) + records(6, size)
        seeds[f"old_{size}"] = header344(6) + records(6, size)
    seeds["empty_current"] = header664(0)
    seeds["empty_old"] = header344(0)
    seeds["broken_length"] = header664(6) + records(6, 2) + b"x"
    seeds["wrong_size_field"] = struct.pack("<i", 500) + header664(2)[4:] + records(2, 2)
    seeds["count_over_week"] = header664(604801)
    return seeds


def languages():
    lines = [
        "10100 = New Session\r\n",
        "10104=Close this session ?\r\n",
        "  10116 =  Data file broken.   ; comment\r\n",
        "11080 = Own text = cut here\r\n",
        "; a comment line\r\n",
        "9999 = out of range\r\n",
        "10179 = last classic\n",
        "10001 = no line end",
    ]
    return {
        "lines": "".join(lines).encode("utf-16-le"),
        "lone_cr": "10100 = A\r10101 = B\r".encode("utf-16-le"),
        "long_line": ("10100 = " + "x" * 1100 + "\r\n10101 = after\r\n").encode("utf-16-le"),
    }


def settings():
    bom = "\ufeff"
    return {
        "general": (bom + "\r\n[General]\r\nlanguage=English.lng\r\n\r\n").encode("utf-16-le"),
        "blanks": (bom + "[General]\r\n language = Deutsch.lng \r\n=skip\r\na=b=c\r\nk=\r\n")
        .encode("utf-16-le"),
        "two_sections": (bom + "top=1\r\n[General]\r\nb=2\r\n[General]\r\na=3\r\n[]\r\nz=4\r\n")
        .encode("utf-16-le"),
        "no_line_end": (bom + "[General]\r\nlanguage=x.lng").encode("utf-16-le"),
        "utf8": b"[General]\r\nlanguage=English.lng\r\n",
    }


def trend(count, n, year=2012, month=8, day=15, hour=22, minute=0, second=0):
    head = struct.pack("<8H", year, month, 0, day, hour, minute, second, 0)
    head += struct.pack("<i", count) + b"\0" * 80
    return head + b"".join(bytes([90 + r % 10, 0xEE, 60 + r % 30, 0xEE]) for r in range(n))


def patient(last, count):
    out = struct.pack("<i", last)
    for k in range(1, count + 1):
        rec = bytearray(92)
        rec[8:24] = struct.pack("<iiii", 40 + k, 2, 60 + k, 170)
        rec[28:92] = utf16("Anna", 64)
        out += bytes(rec)
    return out


def cards():
    def card(p, t):
        return struct.pack("<H", len(p)) + p + t
    return {
        "one_day": card(patient(1, 1), trend(20, 20)),
        "two_days": card(patient(1, 1), trend(90000, 8)),
        "full_ring": card(patient(1, 1), trend(400000, 8)),
        "wrapped_numbers": card(patient(3, 5), trend(10, 10)),
        "odd_clock": card(patient(1, 1), trend(30, 4, 2023, 13, 5, 25, 61, 70)),
        "short_trend": card(patient(1, 1), b"\0" * 40),
        "negative_count": card(patient(2, 2), trend(-5, 3)),
    }


def streams():
    seed = b"\x07"
    return {
        "start_and_two_samples": seed + bytes.fromhex("F28A1E F08562 F18562"),
        "noise_before_data": seed + bytes.fromhex("F28A1E 00 F08562"),
        "size_then_recording": seed + bytes.fromhex("838000 F28A1E F08562 F08563"),
        "small_size": seed + bytes.fromhex("800006 F20000 F08562 F08562 F08562"),
        "recording_ends": seed + bytes.fromhex("F20A00" + "F08562" * 5 + "F20A05 F08562"),
        "data_before_header": seed + bytes.fromhex("F08562 F18562 F20101 F08562"),
    }


def main():
    targets = {
        "recording": recordings(),
        "language": languages(),
        "settings": settings(),
        "card": cards(),
        "device_stream": streams(),
    }
    for target, seeds in targets.items():
        folder = ROOT / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
