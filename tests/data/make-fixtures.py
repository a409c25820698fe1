#!/usr/bin/env python3
"""Writes the NetFlow datagram fixtures of this folder (v5, v9 and IPFIX). Each file is one datagram,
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
write("v5-version-7-header.bin", header(1, 4000, version=7) + record(0))
write("v5-sequence-4294967295.bin", header(1, 4294967295) + record(0))


# NetFlow v9 and IPFIX: a template of the fields the collector reads (and one it skips),
# then data records of it; the records are the first three of the v5 fixtures.
FIELDS = [(8, 4), (12, 4), (7, 2), (11, 2), (1, 4), (4, 1)]  # addresses, ports, bytes, protocol


def data_record(n):
    return (bytes([10, 0, 0, n + 1]) + bytes([192, 0, 2, n + 1]) +
            struct.pack(">HHIB", 1000 + n, 80 + n, 100 * (n + 1), 6))


def template_record(template_id):
    return struct.pack(">HH", template_id, len(FIELDS)) + b"".join(
        struct.pack(">HH", t, l) for t, l in FIELDS)


def flowset(set_id, body, align=1):
    padding = (-(len(body) + 4)) % align
    return struct.pack(">HH", set_id, len(body) + 4 + padding) + body + bytes(padding)


def v9(sequence, *flowsets, source=0):
    count = 0
    return struct.pack(">HHIIII", 9, count, 123456, 1700000000, sequence, source) + b"".join(flowsets)


def ipfix(sequence, *sets, domain=0):
    body = b"".join(sets)
    return struct.pack(">HHIII", 10, 16 + len(body), 1700000000, sequence, domain) + body


data = b"".join(data_record(n) for n in range(3))
write("v9-template-and-data.bin",
      v9(7, flowset(0, template_record(256)), flowset(256, data, align=4)))
write("v9-data-without-template.bin", v9(8, flowset(256, data, align=4)))
write("ipfix-template-and-data.bin",
      ipfix(100, flowset(2, template_record(256)), flowset(256, data)))
write("ipfix-withdrawal.bin", ipfix(103, flowset(2, struct.pack(">HH", 256, 0))))
write("ipfix-set-past-the-end.bin", ipfix(100, flowset(2, template_record(256)))[:-6])

# Hostile templates, as seeds for the fuzz harnesses: 504 fields of no bytes before a byte
# of data; a v9 field of length 65535 (IPFIX's variable-length mark, which v9 lacks); and a
# v9 datagram longer than an Ethernet frame.
empty_fields = struct.pack(">HH", 256, 505) + struct.pack(">HH", 210, 0) * 504 + struct.pack(">HH", 4, 1)
write("v9-template-504-empty-fields.bin",
      v9(20, flowset(0, empty_fields), flowset(256, bytes([6]) * 1000)))
write("v9-field-length-65535.bin",
      v9(21, flowset(0, struct.pack(">HHHHHHHHHH", 256, 4, 8, 4, 12, 4, 82, 65535, 1, 4)),
         flowset(256, bytes(555))))
jumbo = b"".join(data_record(n % 3) for n in range(130))
write("v9-jumbo-130-records.bin",
      v9(22, flowset(0, template_record(256)), flowset(256, jumbo, align=4)))
