#!/usr/bin/env python3
"""How well a listing annotates the string texts a 32-bit or x86-64 PE program's code points at.

    scripts/string_ref_coverage.py [--forms] [--misses N] DASM PROGRAM...

For each program: objdump (the MinGW cross objdump of its width) finds the instructions that point
at an address by an immediate (push, mov), an absolute displacement (lea, mov al/eax from a memory
offset) or, in x86-64 code, a RIP-relative lea or a mov of a 64-bit immediate. The program's own
sections say which of those addresses are the first byte of a text: at least 4 characters of 32 to
125 ending in a zero byte, or at least 4 UTF-16LE units of 32 to 125 ending in a zero unit, the
byte (unit) before not a character of it, in an object of initialised data that the listing does
not walk as code (not the import, resource or relocation tables). DASM (the batch tool) lists the
program, and the figures are:
  found      of the pointing instructions at a text's first byte, how many carry a string reference
             on their lines; those outside the data object with the text they point at;
  right      of the references written outside the data object, how many name the text at the
             address their instruction points at.
The data object (".data" or "DATA" before the last object, else the last object) has its own,
older rule: its references count for "found" but are left out of "right".
With --forms, the pointing instructions by form; with --misses, some of the misses and wrong ones.
For x86-64 programs it also gives the share of objdump's instruction starts (outside zero filler)
that start a listing line, and of the listing's that objdump starts.
"""
import argparse
import re
import struct
import subprocess
import sys
from collections import Counter

PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}
MAX_CHARS = 391


class Section:
    def __init__(self, name, rva, vsize, raw_offset, raw_size, flags):
        self.name, self.rva, self.vsize = name, rva, vsize
        self.raw_offset, self.raw_size, self.flags = raw_offset, raw_size, flags


class Image:
    """The headers and section bytes of a PE or PE32+ file."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError(path + " is no PE file")
        sections, = struct.unpack_from("<H", d, pe + 6)
        optional_size, = struct.unpack_from("<H", d, pe + 20)
        opt = pe + 24
        magic, = struct.unpack_from("<H", d, opt)
        self.is64 = magic == 0x20B
        if self.is64:
            self.base, = struct.unpack_from("<Q", d, opt + 24)
            dirs = opt + 112
        else:
            self.base, = struct.unpack_from("<I", d, opt + 28)
            dirs = opt + 96
        self.directories = []
        for i in range(16):
            at = dirs + 8 * i
            if at + 8 <= opt + optional_size:
                self.directories.append(struct.unpack_from("<II", d, at))
            else:
                self.directories.append((0, 0))
        table = opt + optional_size
        self.sections = []
        for i in range(sections):
            at = table + 40 * i
            name = d[at:at + 8].split(b"\0")[0].decode("latin-1")
            vsize, rva, raw_size, raw_offset = struct.unpack_from("<IIII", d, at + 8)
            flags, = struct.unpack_from("<I", d, at + 36)
            raw_size = max(0, min(raw_size, len(d) - raw_offset))
            self.sections.append(Section(name, rva, vsize, raw_offset, raw_size, flags))
        self._choose_objects()

    def _choose_objects(self):
        s = self.sections
        code = next((i for i, o in enumerate(s) if o.flags & 0x20000000), 0)
        self.listed = {code}
        if code + 1 < len(s) and s[code + 1].flags & 0x20000000:
            self.listed.add(code + 1)
        # The data object: the first ".data" or "DATA" that is not the last object, else the last.
        self.data_object = next((i for i, o in enumerate(s[:-1]) if o.name in ("DATA", ".data")), len(s) - 1)
        # The tables that are no data: imports (descriptors, address table, delay imports),
        # resources and relocations.
        self.excluded = []
        for index in (1, 2, 5, 12, 13):
            rva, size = self.directories[index]
            if rva and size:
                self.excluded.append((rva, rva + size))
        for o in s:
            if o.name in (".idata", ".rsrc", ".reloc"):
                self.excluded.append((o.rva, o.rva + max(o.vsize, o.raw_size)))

    def object_of(self, rva):
        """The section holding rva in its file bytes, or None."""
        for i, o in enumerate(self.sections):
            if o.rva <= rva < o.rva + o.raw_size:
                return i
        return None

    def text_object(self, rva):
        """The section in which a text at rva may lie, or None."""
        i = self.object_of(rva)
        if i is None or i in self.listed:
            return None
        if any(low <= rva < high for low, high in self.excluded):
            return None
        return i

    def text_at(self, rva):
        """("ascii" or "wide", text) when rva is the first byte of a text, else None."""
        i = self.text_object(rva)
        if i is None:
            return None
        o = self.sections[i]
        start, end = o.raw_offset, o.raw_offset + o.raw_size
        p = o.raw_offset + rva - o.rva
        d = self.data

        def char(b):
            return 32 <= b <= 125

        q = p
        while q < end and char(d[q]):
            q += 1
        if q - p >= 4 and q < end and d[q] == 0 and (p == start or not char(d[p - 1])):
            return "ascii", d[p:q].decode("latin-1")
        q = p
        while q + 1 < end and char(d[q]) and d[q + 1] == 0:
            q += 2
        units = (q - p) // 2
        # The unit before belongs to the text only after a zero byte (or the start); after another
        # byte it is the last character and zero of an ASCII text.
        before = p - 2 >= start and char(d[p - 2]) and d[p - 1] == 0 and (p - 3 < start or d[p - 3] == 0)
        if units >= 4 and q + 1 < end and d[q] == 0 and d[q + 1] == 0 and not before:
            return "wide", d[p:q:2].decode("latin-1")
        return None


HEX = r"0x[0-9a-f]+"


def pointer_of(image, raw_bytes, text):
    """(form, address) for an instruction that points by an immediate or displacement, else None."""
    parts = text.split(None, 1)
    if not parts:
        return None
    mnemonic, operands = parts[0], parts[1] if len(parts) > 1 else ""
    operands = operands.split("#")[0].strip()
    opcode = next((b for b in raw_bytes if b not in PREFIXES and not (image.is64 and 0x40 <= b <= 0x4F)), None)
    if image.is64:
        m = re.fullmatch(r"lea\s*", mnemonic) and re.search(r"\[rip\+(" + HEX + r")\]\s*#\s*(" + HEX + ")", text)
        if m:
            return "lea [rip+x]", int(m.group(2), 16)
        m = mnemonic == "movabs" and re.fullmatch(r"[a-z0-9]+," + "(" + HEX + ")", operands)
        if m:
            return "mov r64, imm64", int(m.group(1), 16)
        return None
    if mnemonic == "push":
        m = re.fullmatch(HEX, operands)
        return ("push imm32", int(operands, 16)) if m and len(raw_bytes) >= 5 and opcode == 0x68 else None
    if mnemonic == "mov":
        m = re.fullmatch(r"(.+),(" + HEX + ")", operands)
        if m and opcode in (0xA0, 0xA1):
            return None
        if m:
            if 0xB8 <= (opcode or 0) <= 0xBF:
                form = "mov ebx..edi, imm32" if opcode >= 0xBB else "mov eax/ecx/edx, imm32"
            elif opcode == 0xC7:
                form = "mov r/m32, imm32"
            else:
                return None
            return form, int(m.group(2), 16)
        m = re.fullmatch(r"(al|eax),(?:[a-z]s:)?(" + HEX + ")", operands)
        if m and opcode in (0xA0, 0xA1):
            return "mov al/eax, [moffs]", int(m.group(2), 16)
        return None
    if mnemonic == "lea":
        m = re.fullmatch(r"[a-z]+,(?:[a-z]s:)?(?:\[)?(" + HEX + r")\]?", operands)
        if m:
            return "lea r32, [disp32]", int(m.group(1), 16)
    return None


def named_address(text):
    """The address an instruction's operands name, as objdump shows it (an immediate, a bare or
    RIP-relative memory operand), or None."""
    m = re.search(r"#\s*(" + HEX + ")", text)
    if m:
        return int(m.group(1), 16)
    m = re.search(r"(?:,|\s|:|\[)(" + HEX + r")\]?\s*$", text.split("#")[0].strip())
    return int(m.group(1), 16) if m else None


ROW = re.compile(r"^\s*([0-9a-f]+):\s+((?:[0-9a-f]{2} )+)\s*(.*)$")


def objdump_rows(image, program):
    tool = "x86_64-w64-mingw32-objdump" if image.is64 else "i686-w64-mingw32-objdump"
    out = subprocess.run([tool, "-d", "-w", "-M", "intel", program], capture_output=True, text=True,
                         errors="replace").stdout
    rows = {}
    for line in out.splitlines():
        m = ROW.match(line)
        if not m:
            continue
        raw = bytes(int(b, 16) for b in m.group(2).split())
        rows[int(m.group(1), 16)] = (raw, m.group(3).strip())
    return rows


REF = "* Possible StringData Ref from Data Obj ->"
CONTINUATION = " " * 40 + "->\""


def listing_lines(dasm, program):
    out = subprocess.run([dasm, program], capture_output=True).stdout.decode("latin-1")
    return out.split("\r\n")


def annotated(lines, width):
    """Per code line address, the string reference texts written before it, (kind, text) each;
    and per code line address, whether its bytes are all zero (filler)."""
    refs, starts = {}, {}
    pending = []
    code = re.compile(r"^:([0-9A-F]{%d}) ([0-9A-F]+)" % width)
    for line in lines:
        if line.startswith(REF):
            quoted = line[len(REF):]
            kind = "wide" if quoted.startswith("L\"") else "ascii"
            pending.append([kind, quoted[2 if kind == "wide" else 1:-1]])
        elif line.startswith(CONTINUATION) and pending:
            pending[-1][1] += line[len(CONTINUATION):-1]
        else:
            m = code.match(line)
            if m:
                address = int(m.group(1), 16)
                starts[address] = set(m.group(2)) == {"0"}
                if pending:
                    refs[address] = [tuple(p) for p in pending]
                pending = []
    return refs, starts


def measure(dasm, program, show_forms, misses):
    image = Image(program)
    rows = objdump_rows(image, program)
    lines = listing_lines(dasm, program)
    refs, starts = annotated(lines, 16 if image.is64 else 8)
    forms = Counter()
    pointing = found = 0
    missed = []
    for address, (raw, text) in sorted(rows.items()):
        p = pointer_of(image, raw, text)
        if not p:
            continue
        form, target = p
        rva = target - image.base
        t = image.text_at(rva)
        if not t:
            continue
        forms[form, t[0]] += 1
        pointing += 1
        got = refs.get(address, [])
        inside = image.object_of(rva) == image.data_object
        if got and (inside or (t[0], t[1][:MAX_CHARS]) in got):
            found += 1
        elif len(missed) < misses:
            missed.append("  missed %X %s -> %X %s%r, listed %r" % (address, text, target, "L" if t[0] == "wide" else "",
                                                                  t[1][:40], got))
    written = right = 0
    wrong = []
    for address, got in sorted(refs.items()):
        row = rows.get(address)
        p = pointer_of(image, *row) if row else None
        rva = p[1] - image.base if p else None
        named = named_address(row[1]) if row else None
        if named is not None and image.object_of(named - image.base) == image.data_object:
            continue
        written += len(got)
        t = image.text_at(rva) if p else None
        for g in got:
            if t and (t[0], t[1][:MAX_CHARS]) == g:
                right += 1
            elif len(wrong) < misses:
                wrong.append("  wrong %X %s: %r" % (address, row[1] if row else "(no objdump row)", g))
    listed = sum(len(g) for g in refs.values())
    print("%s: %d references listed; found %d of %d (%.2f%%); right %d of %d outside the data object (%.2f%%)" %
          (program, listed, found, pointing, 100.0 * found / pointing if pointing else 100.0, right, written,
           100.0 * right / written if written else 100.0))
    if show_forms:
        for (form, kind), n in sorted(forms.items()):
            print("  %-24s %-5s %d" % (form, kind, n))
    for m in missed + wrong:
        print(m)
    if image.is64:
        # Within the listed code objects, outside zero filler on either side.
        spans = [(image.base + image.sections[i].rva, image.base + image.sections[i].rva + image.sections[i].raw_size)
                 for i in image.listed]

        def listed(a):
            return any(low <= a < high for low, high in spans)

        theirs = {a for a, (raw, _) in rows.items() if listed(a) and any(raw)}
        ours = {a for a, zero in starts.items() if listed(a) and not zero}
        print("  instruction starts: %d of %d objdump starts are listing lines (%.4f%%), %d of %d listing lines "
              "are objdump starts (%.4f%%)" % (len(theirs & starts.keys()), len(theirs),
                                               100.0 * len(theirs & starts.keys()) / len(theirs),
                                               len(ours & rows.keys()), len(ours),
                                               100.0 * len(ours & rows.keys()) / len(ours)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--forms", action="store_true")
    parser.add_argument("--misses", type=int, default=0)
    parser.add_argument("dasm")
    parser.add_argument("programs", nargs="+")
    a = parser.parse_args()
    for program in a.programs:
        measure(a.dasm, program, a.forms, a.misses)
    return 0


if __name__ == "__main__":
    sys.exit(main())
