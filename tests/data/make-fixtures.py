#!/usr/bin/env python3
"""Writes the NetFlow v5 datagram fixtures of this folder. Each file is one datagram,
named after the case it shows; tests/test_flow_intake.cpp says what it expects of each.

Record n (from 0) of a fixture runs from 10.0.0.(n+1):(1000+n) to 192.0.2.(n+1):(80+n)
and carries 100 * (n + 1) bytes.
    python3 tests/data/make-fixtures.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(count, sequence, version=5):
    return struct.pack(">HHIIIIBBH", version, count, 123456, 1700000000, 0, sequence, 0, 0, 0)


def record(n):
    src = bytes([10, 0, 0, n + 1])
    dst = bytes([192, 0, 2, n + 1])
    return (src + dst + bytes(4) + struct.pack(">HHII", 1, 2, 3, 100 * (n + 1)) +
            struct.pack(">II", 0, 0) + struct.pack(">HH", 1000 + n, 80 + n) + bytes(12))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


records = b"".join(record(n) for n in range(30))
write("v5-30-records.bin", header(30, 1000) + records)
write("v5-count-0.bin", header(0, 5000))
write("v5-short-header-21-bytes.bin", header(0, 5000)[:21])
write("v5-truncated-record.bin", header(30, 2000) + records[:48 * 10 + 20])
write("v5-last-record-36-bytes.bin", header(2, 3000) + record(0) + record(1)[:36])
write("v5-last-record-35-bytes.bin", header(2, 3000) + record(0) + record(1)[:35])
write("v5-version-9-header.bin", header(1, 4000, version=9) + record(0))
write("v5-sequence-4294967295.bin", header(1, 4294967295) + record(0))
