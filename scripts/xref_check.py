#!/usr/bin/env python3
"""Checks the cross-reference blocks and function banners of zorbix-dasm listings, from the
listing alone.

  scripts/xref_check.py LISTING [--program EXE --objdump OBJDUMP]

For every direct call or jump line whose target is a listed line, the block above that target
names it with its kind; every address a block names is such a transfer to that line. With
--program, every function symbol of a code section that `OBJDUMP -t` lists has its banner right
above its line. Prints the figures; exits 1 on any fault.
"""
import argparse
import re
import subprocess
import sys
from collections import defaultdict

ADDRESS = r"[0-9A-F]{16}|[0-9A-F]{8}"
CODE_LINE = re.compile(r"^:(" + ADDRESS + r") ([0-9A-F]+) +(.*)$")
TRANSFER = re.compile(r"^(call|jmp|jo|jno|jb|jnb|je|jne|jbe|ja|js|jns|jpe|jpo|jl|jge|jle|jg|jp|jnp|jnl|"
                      r"loop|loopz|loopnz|jcxz|jecxz|jrcxz) ([0-9A-F]{4}|[0-9A-F]{8}|[0-9A-F]{16})$")
BLOCK_HEAD = re.compile(r"^\* Referenced by (CALL|JUMP) at((?: :(?:" + ADDRESS + r")(?:\([CU]\))?)+)$")
BLOCK_MORE = re.compile(r"^ {10}\|((?: :(?:" + ADDRESS + r")(?:\([CU]\))?)+)$")
ENTRY = re.compile(r":(" + ADDRESS + r")(\([CU]\))?")
BANNER = re.compile(r"^//\*{20} Function (.+) \*{20}$")


def read_listing(path):
    lines = open(path, encoding="latin-1").read().split("\n")
    listed = {}          # address -> line number
    transfers = []       # (source, target, kind)
    blocks = {}          # address -> set of (source, kind)
    banners = {}         # address -> name
    pending = set()      # block entries waiting for their line
    pending_name = None
    kind = None
    faults = []
    for n, line in enumerate(lines):
        if len(line) > 100 and (line.startswith("* Referenced by") or BLOCK_MORE.match(line[:120] or "")):
            faults.append("line %d longer than 100 characters" % (n + 1))
        m = BLOCK_HEAD.match(line)
        if m:
            kind = m.group(1)
            for a, mark in ENTRY.findall(m.group(2)):
                pending.add((int(a, 16), kind if kind == "CALL" else mark))
            continue
        m = BLOCK_MORE.match(line)
        if m and kind:
            for a, mark in ENTRY.findall(m.group(1)):
                pending.add((int(a, 16), kind if kind == "CALL" else mark))
            continue
        m = BANNER.match(line)
        if m:
            pending_name = m.group(1)
            continue
        m = CODE_LINE.match(line)
        if not m:
            continue
        address = int(m.group(1), 16)
        listed.setdefault(address, n)
        if pending:
            blocks.setdefault(address, set()).update(pending)
            pending = set()
        if pending_name is not None:
            banners[address] = pending_name
            pending_name = None
        kind = None
        t = TRANSFER.match(m.group(3))
        if t:
            k = "CALL" if t.group(1) == "call" else "(U)" if t.group(1) == "jmp" else "(C)"
            transfers.append((address, int(t.group(2), 16), k))
    return listed, transfers, blocks, banners, faults


def function_symbols(program, objdump):
    """(address, name) of every function symbol in a code section, as objdump -t lists them."""
    headers = subprocess.run([objdump, "-h", program], capture_output=True, text=True, check=True).stdout
    sections = {}
    for m in re.finditer(r"^\s*(\d+)\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+\S+\n\s*(.*)$",
                         headers, re.M):
        sections[int(m.group(1)) + 1] = (int(m.group(4), 16), "CODE" in m.group(5))
    table = subprocess.run([objdump, "-t", program], capture_output=True, text=True, check=True).stdout
    found = []
    for m in re.finditer(r"\(sec\s+(-?\d+)\)\(fl 0x[0-9a-f]+\)\(ty\s+20\)\(scl\s+(\d+)\) \(nx \d+\) 0x([0-9a-f]+) (\S+)",
                         table):
        sec = int(m.group(1))
        if sec in sections and sections[sec][1] and m.group(2) in ("2", "3"):
            found.append((sections[sec][0] + int(m.group(3), 16), m.group(4)))
    return found


def main():
    p = argparse.ArgumentParser()
    p.add_argument("listing")
    p.add_argument("--program")
    p.add_argument("--objdump", default="objdump")
    a = p.parse_args()
    listed, transfers, blocks, banners, faults = read_listing(a.listing)
    to_listed = [t for t in transfers if t[1] in listed]
    missing = [t for t in to_listed if (t[0], t[2]) not in blocks.get(t[1], ())]
    sources = defaultdict(set)
    for s, t, k in transfers:
        sources[t].add((s, k))
    entries = sum(len(v) for v in blocks.values())
    extra = [(t, e) for t, v in blocks.items() for e in v if e not in sources[t]]
    print("%s: %d transfers, %d to listed lines, %d not (inside a line or outside the code); "
          "%d blocks naming %d sources; %d transfers not named, %d names of no such transfer" %
          (a.listing, len(transfers), len(to_listed), len(transfers) - len(to_listed), len(blocks), entries,
           len(missing), len(extra)))
    for t in missing[:5]:
        faults.append("not named: %X -> %X %s" % t)
    for t, e in extra[:5]:
        faults.append("named but no such transfer: %X %s above %X" % (e[0], e[1], t))
    if missing or extra:
        faults.append("%d not named, %d named wrongly" % (len(missing), len(extra)))
    if a.program:
        symbols = function_symbols(a.program, a.objdump)
        lacking = [(ad, n) for ad, n in symbols if ad not in banners]
        print("%s: %d function symbols, %d with their banner, %d banners in all" %
              (a.program, len(symbols), len(symbols) - len(lacking), len(banners)))
        for ad, n in lacking[:5]:
            faults.append("no banner: %X %s" % (ad, n))
        if lacking:
            faults.append("%d function symbols without their banner" % len(lacking))
    for f in faults:
        print("  " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
