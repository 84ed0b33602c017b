#!/usr/bin/env python3
"""Checks the RESOURCES section of a listing against a resource dump of the program made here,
from the PE resource directory read on its own: every resource (type, name, language, file offset,
size), every string's text and every dialog's control ids.

    scripts/resource_check.py DASM PROGRAM [PROGRAM ...]

DASM is the batch tool. Prints one line per program with its counts and every disagreement;
exits 1 when any program disagrees.
"""
import struct
import subprocess
import sys

TYPE_NAMES = {1: "Cursor", 2: "Bitmap", 3: "Icon", 4: "Menu", 5: "Dialog", 6: "String Table",
              7: "Font Directory", 8: "Font", 9: "Accelerators", 10: "Data", 11: "Message Table",
              12: "Cursor Group", 14: "Icon Group", 16: "Version", 17: "Dialog Include",
              19: "Plug and Play", 20: "VxD", 21: "Animated Cursor", 22: "Animated Icon", 23: "HTML",
              24: "Manifest"}


def listing_text(units):
    """Text as the listing writes it: printable ASCII, anything else as \\uXXXX."""
    return "".join(chr(u) if 0x20 <= u <= 0x7E else "\\u%04X" % u for u in units)


def utf16_units(data):
    return list(struct.unpack("<%dH" % (len(data) // 2), data[:len(data) // 2 * 2]))


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        directories = opt + (96 if magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            vsize, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(vsize, raw_size), raw_offset, raw_size))

    def offset(self, rva):
        for start, size, raw, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw + rva - start
        return None


def read_name(pe, root, field):
    """A directory entry's name or number."""
    if field & 0x80000000:
        at = root + (field & 0x7FFFFFFF)
        count = struct.unpack_from("<H", pe.data, at)[0]
        return '"' + listing_text(utf16_units(pe.data[at + 2:at + 2 + 2 * count])) + '"'
    return field


def dump(pe):
    """Every (type, name, language, file offset, size) of the tree, in the order of the file."""
    root = pe.offset(pe.resource_rva)
    out = []

    def entries(at):
        named, numbered = struct.unpack_from("<12xHH", pe.data, at)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", pe.data, at + 16 + 8 * i)

    for type_field, type_dir in entries(root):
        rtype = read_name(pe, root, type_field)
        for name_field, name_dir in entries(root + (type_dir & 0x7FFFFFFF)):
            name = read_name(pe, root, name_field)
            for lang, data_entry in entries(root + (name_dir & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", pe.data, root + data_entry)
                out.append((rtype, name, lang, pe.offset(rva), size))
    return out


def strings_of(pe, resources):
    out = {}
    for rtype, name, lang, offset, size in resources:
        if rtype != 6 or not isinstance(name, int) or offset is None:
            continue
        at = offset
        for index in range(16):
            count = struct.unpack_from("<H", pe.data, at)[0]
            text = utf16_units(pe.data[at + 2:at + 2 + 2 * count])
            at += 2 + 2 * count
            if count:
                out[((name - 1) * 16 + index, lang)] = listing_text(text)
    return out


def skip_sz_or_ord(data, at):
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return at + 4
    while struct.unpack_from("<H", data, at)[0] != 0:
        at += 2
    return at + 2


def dialog_ids(data):
    """The control ids of a dialog template, -1 for the unused id."""
    extended = struct.unpack_from("<HH", data, 0) == (1, 0xFFFF)
    if extended:
        style = struct.unpack_from("<I", data, 12)[0]
        count = struct.unpack_from("<H", data, 16)[0]
        at = 26
    else:
        style = struct.unpack_from("<I", data, 0)[0]
        count = struct.unpack_from("<H", data, 8)[0]
        at = 18
    at = skip_sz_or_ord(data, at)  # menu
    at = skip_sz_or_ord(data, at)  # class
    at = skip_sz_or_ord(data, at)  # caption
    if style & 0x40 or style & 0x48 == 0x48:  # DS_SETFONT, DS_SHELLFONT
        at += 6 if extended else 2
        at = skip_sz_or_ord(data, at)
    ids = []
    for _ in range(count):
        at = (at + 3) & ~3
        if extended:
            cid = struct.unpack_from("<i", data, at + 20)[0]
            at += 24
        else:
            cid = struct.unpack_from("<h", data, at + 16)[0]
            at += 18
        ids.append(-1 if cid in (-1, 0xFFFF) else cid & (0xFFFFFFFF if extended else 0xFFFF))
        at = skip_sz_or_ord(data, at)  # class
        at = skip_sz_or_ord(data, at)  # text
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
    return ids


def listing_section(dasm, program):
    lines = subprocess.run([dasm, program], capture_output=True, check=False).stdout
    lines = lines.decode("latin-1").replace("\r", "").split("\n")
    try:
        start = lines.index("+++++++++++++++++++ RESOURCES +++++++++++++++++++")
        end = lines.index("+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++", start)
    except ValueError:
        return []
    return lines[start:end]


def wrapped_text(lines, i):
    """The text of a wrapped line and its continuation lines, without the quotes."""
    arrow = lines[i].index(' ->"')
    text = lines[i][arrow + 4:-1]
    continuation = " " * (arrow + 1) + '->"'
    while i + 1 < len(lines) and lines[i + 1].startswith(continuation):
        i += 1
        text += lines[i][len(continuation):-1]
    return text


def check(dasm, program):
    pe = Pe(open(program, "rb").read())
    faults = []
    if pe.resource_rva == 0:
        return 0, 0, 0, faults
    resources = dump(pe)
    lines = listing_section(dasm, program)
    listed = set(l for l in lines if ", Language " in l)
    for rtype, name, lang, offset, size in resources:
        type_text = TYPE_NAMES.get(rtype, "Type %d" % rtype) if isinstance(rtype, int) else rtype
        place = ", File Offset %08X, Size %08X" % (offset, size) if offset is not None else None
        line = "   %s %s, Language %04X%s" % (type_text, name, lang, place or "")
        if place is None:
            line = "   %s %s, Language %04X, Size %08X, not in the file" % (type_text, name, lang, size)
        if line not in listed:
            faults.append("resource not listed: " + line.strip())
    if len(listed) != len(resources):
        faults.append("%d resource lines for %d resources" % (len(listed), len(resources)))

    strings = strings_of(pe, resources)
    languages = len(set(lang for _, lang in strings)) > 1
    shown = {}
    for i, l in enumerate(lines):
        if l.startswith("   String ") and ' ->"' in l:
            shown[l[:l.index(' ->"')]] = wrapped_text(lines, i)
    for (sid, lang), text in strings.items():
        label = "   String %d (%04X)" % (sid, lang) if languages else "   String %d" % sid
        if shown.get(label) != text[:2048]:
            faults.append("string %d (%04X): %r, listed %r" % (sid, lang, text[:60], shown.get(label, "")[:60]))

    controls = 0
    for rtype, name, lang, offset, size in resources:
        if rtype != 5 or offset is None:
            continue
        ids = dialog_ids(pe.data[offset:offset + size])
        controls += len(ids)
        title = "Dialog %s ->" % name
        at = next((i for i, l in enumerate(lines) if l.startswith(title)), None)
        if at is None:
            faults.append("dialog %s not listed" % name)
            continue
        listed_ids = []
        for l in lines[at + 1:]:
            if not l:
                break
            if l.startswith("   Control "):
                listed_ids.append(int(l.split()[1]))
        if listed_ids != ids:
            faults.append("dialog %s: controls %s, listed %s" % (name, ids, listed_ids))
    return len(resources), len(strings), controls, faults


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for program in sys.argv[2:]:
        count, strings, controls, faults = check(sys.argv[1], program)
        print("%s: %d resources, %d strings, %d dialog controls: %s" %
              (program, count, strings, controls, "agree" if not faults else "%d faults" % len(faults)))
        for f in faults[:20]:
            print("   " + f)
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
