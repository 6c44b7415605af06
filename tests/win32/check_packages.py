#!/usr/bin/python3
"""Reads the two Windows packages without running them and checks what they hold:

    check_packages.py SETUP_EXE ZIP VERSION_JSON [--extract FOLDER]

- the zip: exactly quavik-<version>-win32/quavik.exe and quavik-<version>-win32/README.txt
  (and that folder); quavik.exe a 32-bit GUI program whose version resource says the
  description's product version; README.txt UTF-8 with a byte-order mark and CR LF line ends,
  naming the product and version, with no template field left;
- the installer: a 32-bit program whose own version resource gives the description's product
  name, version, company and copyright.
<version> and the names come from VERSION_JSON (assets/version.json). --extract unpacks the zip
into FOLDER. Prints one line per check and exits 1 when any fails.
"""
import json
import re
import sys
import zipfile

import pefile

I386 = 0x14C
GUI = 2
failures = 0


def check(name, condition, detail=""):
    global failures
    print("%s %s%s" % ("ok  " if condition else "FAIL", name, (": " + detail) if detail else ""))
    if not condition:
        failures += 1


def version_strings(pe):
    """The first string table of a parsed PE's version resource, as a dict."""
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                return {k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()}
    return {}


def main(argv):
    args = argv[1:]
    extract = None
    if "--extract" in args:
        at = args.index("--extract")
        extract = args[at + 1]
        del args[at:at + 2]
    if len(args) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    setup_path, zip_path, json_path = args
    with open(json_path, encoding="utf-8") as f:
        description = json.load(f)
    strings = {s["key"]: s["value"] for s in description["string_tables"][0]["strings"]}
    version = description["fixed"]["product_version"]
    folder = "quavik-%s-win32/" % version

    # --- the zip ------------------------------------------------------------------------------
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        wanted = [folder + "README.txt", folder + "quavik.exe"]
        check("the zip holds %s" % ", ".join(wanted),
              [n for n in names if not n.endswith("/")] == wanted, "it holds %s" % names)
        check("the zip holds no other folder", set(n for n in names if n.endswith("/")) <= {folder},
              str(names))
        check("the zip's files are intact", archive.testzip() is None)
        if folder + "quavik.exe" in names:
            pe = pefile.PE(data=archive.read(folder + "quavik.exe"))
            check("the zip's quavik.exe is a 32-bit GUI program",
                  pe.FILE_HEADER.Machine == I386 and pe.OPTIONAL_HEADER.Subsystem == GUI)
            found = version_strings(pe)
            check("the zip's quavik.exe says ProductVersion %s" % version,
                  found.get("ProductVersion") == version, str(found.get("ProductVersion")))
            check("the zip's quavik.exe carries no symbols (stripped)",
                  pe.FILE_HEADER.NumberOfSymbols == 0, "%d" % pe.FILE_HEADER.NumberOfSymbols)
        if folder + "README.txt" in names:
            readme = archive.read(folder + "README.txt")
            text = readme[3:].decode("utf-8", errors="replace")
            check("README.txt starts with a UTF-8 byte-order mark", readme.startswith(b"\xef\xbb\xbf"))
            check("README.txt has CR LF line ends only",
                  b"\n" in readme and readme.count(b"\n") == readme.count(b"\r\n"))
            check("README.txt names %s %s" % (strings["ProductName"], version),
                  strings["ProductName"] in text and version in text)
            left = re.findall(r"@[A-Z_]+@", text)
            check("README.txt has no template field left", not left, str(left))
        if extract:
            archive.extractall(extract)

    # --- the installer ------------------------------------------------------------------------
    pe = pefile.PE(setup_path)
    check("the installer is a 32-bit GUI program",
          pe.FILE_HEADER.Machine == I386 and pe.OPTIONAL_HEADER.Subsystem == GUI)
    found = version_strings(pe)
    for key, expected in (("ProductName", strings["ProductName"]), ("ProductVersion", version),
                          ("FileVersion", version), ("CompanyName", strings["CompanyName"]),
                          ("LegalCopyright", strings["LegalCopyright"])):
        check("the installer's %s is \"%s\"" % (key, expected), found.get(key) == expected,
              "got %r" % found.get(key))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
