#!/usr/bin/python3
"""Reads a Windows shortcut (.lnk, the Shell Link binary format) and prints what it points to,
one `name=value` line each:

    shortcut.py LINK.lnk
    target=C:\\...\\quavik.exe
    working_dir=C:\\...
    arguments=
    icon=C:\\...\\quavik.exe
    icon_index=0

Standard library only. Exits 1 with a message when the file is not a shortcut.
"""
import struct
import sys

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
HAS_ID_LIST, HAS_LINK_INFO, IS_UNICODE = 0x01, 0x02, 0x80
# The string data that follows the link info, in this order, each there when its flag is set.
STRINGS = [(0x04, "name"), (0x08, "relative_path"), (0x10, "working_dir"),
           (0x20, "arguments"), (0x40, "icon")]


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode("gbk")


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 0x4C or struct.unpack_from("<I", data)[0] != 0x4C or data[4:20] != LINK_CLSID:
        raise ValueError("not a shortcut")
    flags, = struct.unpack_from("<I", data, 0x14)
    icon_index, = struct.unpack_from("<i", data, 0x38)
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    result = {"target": "", "icon_index": str(icon_index)}
    if flags & HAS_LINK_INFO:
        size, header_size, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # a local path
            if header_size >= 0x24:
                base_wide, suffix_wide = struct.unpack_from("<2I", data, at + 28)
                result["target"] = (c_string(data, at + base_wide, True) +
                                    c_string(data, at + suffix_wide, True))
            else:
                result["target"] = c_string(data, at + base, False) + c_string(data, at + suffix, False)
        at += size
    wide = bool(flags & IS_UNICODE)
    for flag, name in STRINGS:
        value = ""
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            length = count * (2 if wide else 1)
            value = data[at:at + length].decode("utf-16-le" if wide else "gbk").rstrip("\0")
            at += length
        result[name] = value
    return result


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        link = read(argv[1])
    except (OSError, ValueError, struct.error, UnicodeDecodeError) as error:
        print("shortcut.py: %s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    for name in ("target", "working_dir", "arguments", "icon", "icon_index"):
        print("%s=%s" % (name, link[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
