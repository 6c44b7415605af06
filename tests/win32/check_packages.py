#!/usr/bin/python3
"""Reads the two Windows packages without running them and checks what they hold:

    check_packages.py SETUP_EXE ZIP VERSION_JSON SERVICE_WWW [--extract FOLDER]

- the zip: exactly quavik-<version>-win32/ with quavik.exe, quavik-service.exe, README.txt and
  the service's pages www/ (as service/www holds them, SERVICE_WWW); quavik.exe a 32-bit GUI
  program whose version resource says the description's product version; quavik-service.exe a
  32-bit console program; both stripped; README.txt UTF-8 with a byte-order mark and CR LF line
  ends, naming the product, the version and the service, with no template field left;
- the installer: a 32-bit program whose own version resource gives the description's product
  name, version, company and copyright.
<version> and the names come from VERSION_JSON (assets/version.json). --extract unpacks the zip
into FOLDER. Prints one line per check and exits 1 when any fails.
"""
import json
import os
import re
import sys
import zipfile

import pefile

I386 = 0x14C
GUI = 2
CONSOLE = 3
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
    if len(args) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    setup_path, zip_path, json_path, www_path = args
    with open(json_path, encoding="utf-8") as f:
        description = json.load(f)
    strings = {s["key"]: s["value"] for s in description["string_tables"][0]["strings"]}
    version = description["fixed"]["product_version"]
    folder = "quavik-%s-win32/" % version

    # --- the zip ------------------------------------------------------------------------------
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        pages = sorted(folder + "www/" + name for name in os.listdir(www_path))
        wanted = sorted([folder + "README.txt", folder + "quavik.exe",
                         folder + "quavik-service.exe"] + pages)
        check("the zip holds %s" % ", ".join(wanted),
              [n for n in names if not n.endswith("/")] == wanted, "it holds %s" % names)
        check("the zip holds no other folder",
              set(n for n in names if n.endswith("/")) <= {folder, folder + "www/"}, str(names))
        check("the zip's files are intact", archive.testzip() is None)
        for page in pages:
            if page in names:
                with open(os.path.join(www_path, os.path.basename(page)), "rb") as f:
                    check("the zip's %s is the service's page" % page[len(folder):],
                          archive.read(page) == f.read())
        if folder + "quavik-service.exe" in names:
            pe = pefile.PE(data=archive.read(folder + "quavik-service.exe"))
            check("the zip's quavik-service.exe is a 32-bit console program",
                  pe.FILE_HEADER.Machine == I386 and pe.OPTIONAL_HEADER.Subsystem == CONSOLE)
            check("the zip's quavik-service.exe carries no symbols (stripped)",
                  pe.FILE_HEADER.NumberOfSymbols == 0, "%d" % pe.FILE_HEADER.NumberOfSymbols)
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
            check("README.txt names quavik-service.exe", "quavik-service.exe" in text)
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
