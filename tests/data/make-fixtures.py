#!/usr/bin/env python3
"""Writes the flow datagram fixtures of this folder (NetFlow v5, v9, IPFIX and sFlow). Each file is one datagram,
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


# sFlow version 5 (UDP 6343): a datagram of the agent 192.0.2.1 with flow samples whose raw
# packet headers are Ethernet frames (untagged IPv4, 802.1Q-tagged IPv6), a counter sample
# between them, and an expanded flow sample with an IPv4 data record only.
def xdr_opaque(data):
    return struct.pack(">I", len(data)) + data + bytes((4 - len(data) % 4) % 4)


def sflow_element(fmt, data):
    return struct.pack(">I", fmt) + xdr_opaque(data)


def ethernet(packet, ether_type, tags=()):
    frame = bytes.fromhex("00aabbccdd01" "00aabbccdd02")
    for tag in tags:
        frame += struct.pack(">HH", tag, 100)
    return frame + struct.pack(">H", ether_type) + packet


def ipv4(n, length):
    return (struct.pack(">BBHIBBH", 0x45, 0, length, 0, 64, 6, 0) + bytes([10, 0, 0, n + 1]) +
            bytes([192, 0, 2, n + 1]) + struct.pack(">HH", 1000 + n, 80 + n))


def ipv6(n, payload):
    return (struct.pack(">IHBB", 0x60000000, payload, 17, 64) +
            bytes.fromhex("20010db8000100000000000000000000")[:15] + bytes([n + 1]) +
            bytes.fromhex("20010db800ff00000000000000000000")[:15] + bytes([n + 1]) +
            struct.pack(">HH", 1000 + n, 80 + n))


def sampled_header(frame):
    return sflow_element(1, struct.pack(">III", 1, len(frame) + 4, 4) + xdr_opaque(frame))


def flow_sample(rate, *records, expanded=False):
    body = struct.pack(">II", 1, 3) + (struct.pack(">I", 3) if expanded else b"")
    body += struct.pack(">III", rate, rate, 0) + bytes(16 if expanded else 8)
    body += struct.pack(">I", len(records)) + b"".join(records)
    return sflow_element(3 if expanded else 1, body)


def sflow(sequence, *samples):
    return (struct.pack(">II", 5, 1) + bytes([192, 0, 2, 1]) +
            struct.pack(">IIII", 0, sequence, 123456, len(samples)) + b"".join(samples))


ipv4_data = sflow_element(3, struct.pack(">II", 300, 6) + bytes([10, 0, 0, 3]) +
                          bytes([192, 0, 2, 3]) + struct.pack(">IIII", 1002, 82, 0, 0))
counters = sflow_element(2, struct.pack(">III", 1, 3, 1) + sflow_element(1, bytes(88)))
write("sflow-samples.bin",
      sflow(10, flow_sample(10, sampled_header(ethernet(ipv4(0, 100), 0x0800))), counters,
            flow_sample(1, sampled_header(ethernet(ipv6(1, 160), 0x86dd, (0x8100,)))),
            flow_sample(100, ipv4_data, expanded=True)))
write("sflow-sample-past-the-end.bin",
      sflow(11, flow_sample(10, sampled_header(ethernet(ipv4(0, 100), 0x0800))))[:-10])
