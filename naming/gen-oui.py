#!/usr/bin/env python3
"""Builds naming/oui.txt, the manufacturer list the program carries, from the IEEE MA-L
registry (Debian's ieee-data package ships it as /usr/share/ieee-data/oui.txt).

Each line is "XX:XX:XX|Name"; lines are in ascending order of the OUI, and an OUI the
registry lists more than once keeps its entries in the registry's order.

    python3 naming/gen-oui.py [/usr/share/ieee-data/oui.txt] > naming/oui.txt
"""
import re
import sys

source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/ieee-data/oui.txt"
entry = re.compile(rb"^([0-9A-F]{6})\s+\(base 16\)\s*(.*?)\s*$")
lines = []
with open(source, "rb") as registry:
    for raw in registry:
        match = entry.match(raw)
        if not match:
            continue
        oui, name = match.group(1), match.group(2)
        prefix = b":".join(oui[i:i + 2] for i in range(0, 6, 2))
        lines.append((prefix, prefix + b"|" + name))
lines.sort(key=lambda pair: pair[0])  # stable: duplicates keep the registry's order
sys.stdout.buffer.write(b"".join(line + b"\n" for _, line in lines))
