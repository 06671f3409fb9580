#!/usr/bin/env python3
# SPDX-License-Identifier: Zlib
"""Makes an MSI that wixl wrote the same for the same contents.

wixl stamps the summary information with the time of the build (created,
last saved) and a new random package code. This sets both times to
SOURCE_DATE_EPOCH (when given) and the package code to a GUID made from a
hash of the package itself (with the code zeroed), so that different contents
still get different codes, as Windows Installer wants. The bytes are patched
where they lie in the compound file, which keeps everything else as it was.

usage: pin-summary.py MSI [SOURCE_DATE_EPOCH]
"""
import hashlib
import struct
import sys
import uuid

FREE, END_OF_CHAIN = 0xFFFFFFFF, 0xFFFFFFFE
SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 0x1E, 0x40


def fail(message):
    sys.exit(f"pin-summary: {message}")


class Compound:
    """Just enough of a compound file to find where a stream's bytes are."""

    def __init__(self, data):
        if data[:8] != bytes.fromhex("D0CF11E0A1B11AE1"):
            fail("not a compound file")
        self.data = data
        self.shift, self.mini_shift = struct.unpack_from("<HH", data, 0x1E)
        (fat_count, dir_start, _, self.cutoff, minifat_start, _, difat_start,
         difat_count) = struct.unpack_from("<IIIIIIII", data, 0x2C)
        fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))
        per_sector = (1 << self.shift) // 4
        sector = difat_start
        for _ in range(difat_count):
            entries = struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
            fat_sectors += entries[:-1]
            sector = entries[-1]
        self.fat = []
        for sector in fat_sectors[:fat_count]:
            self.fat += struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
        self.minifat = []
        for sector in self.chain(minifat_start):
            self.minifat += struct.unpack_from(f"<{per_sector}I", data, self.offset(sector))
        self.entries = {}
        for sector in self.chain(dir_start):
            base = self.offset(sector)
            for at in range(base, base + (1 << self.shift), 128):
                length, kind = struct.unpack_from("<HB", data, at + 64)
                start, size = struct.unpack_from("<IQ", data, at + 116)
                if kind:
                    name = data[at:at + max(length - 2, 0)].decode("utf-16-le")
                    self.entries.setdefault(name, (kind, start, size))
        root = [v for v in self.entries.values() if v[0] == 5]
        if len(root) != 1:
            fail("no root entry")
        self.ministream = list(self.chain(root[0][1]))

    def offset(self, sector):
        return (sector + 1) << self.shift

    def chain(self, sector, table=None):
        table = self.fat if table is None else table
        seen = set()
        while sector not in (END_OF_CHAIN, FREE):
            if sector in seen or sector >= len(table):
                fail("broken sector chain")
            seen.add(sector)
            yield sector
            sector = table[sector]

    def stream_offsets(self, name):
        """The file offset of each byte of the stream, in order."""
        if name not in self.entries:
            fail(f"no stream {name!r}")
        _, start, size = self.entries[name]
        offsets = []
        if size < self.cutoff:
            unit = 1 << self.mini_shift
            for mini in self.chain(start, self.minifat):
                at = mini * unit
                sector = self.ministream[at >> self.shift]
                base = self.offset(sector) + (at & ((1 << self.shift) - 1))
                offsets += range(base, base + unit)
        else:
            unit = 1 << self.shift
            for sector in self.chain(start):
                offsets += range(self.offset(sector), self.offset(sector) + unit)
        if len(offsets) < size:
            fail(f"stream {name!r} is cut short")
        return offsets[:size]


def properties(stream):
    """Where each property's value starts, by property id."""
    if stream[:2] != b"\xfe\xff":
        fail("summary information: not a property set")
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    found = {}
    for i in range(count):
        pid, at = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        found[pid] = section + at
    return found


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: pin-summary.py MSI [SOURCE_DATE_EPOCH]")
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    offsets = Compound(bytes(data)).stream_offsets(SUMMARY)
    stream = bytearray(data[o] for o in offsets)
    where = properties(stream)

    def value(pid, kind):
        if pid not in where:
            fail(f"summary information: no property {pid}")
        at = where[pid]
        if struct.unpack_from("<H", stream, at)[0] != kind:
            fail(f"summary information: property {pid} is not of type {kind:#x}")
        return at + 4

    if len(sys.argv) == 3:
        # FILETIME: 100-nanosecond steps since 1601-01-01.
        stamp = (int(sys.argv[2]) + 11644473600) * 10_000_000
        for pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM):
            struct.pack_into("<Q", stream, value(pid, VT_FILETIME), stamp)
    at = value(PID_REVNUMBER, VT_LPSTR)
    length = struct.unpack_from("<I", stream, at)[0]
    if length != 39:
        fail("summary information: the package code is not a GUID")

    def put_code(code):
        stream[at + 4:at + 42] = ("{%s}" % str(code).upper()).encode("ascii")
        for o, b in zip(offsets, stream):
            data[o] = b

    put_code(uuid.UUID(int=0))
    digest = hashlib.sha256(data).digest()
    put_code(uuid.UUID(bytes=digest[:16], version=5))
    with open(path, "r+b") as f:
        f.write(data)


if __name__ == "__main__":
    main()
