"""Reads the version resource of Windows executables back and checks it:

    version_info.py --version 3.0.0 --product NAME --company NAME --copyright TEXT EXE...

Every executable must carry the eight strings that Explorer's "Details" tab and AppLocker read,
in a U.S. English Unicode table, with the file and product version of the project (padded to four
numbers), its own internal and original file name, and a fixed file information block that says
the same version. Prints what it read; the exit status is the number of problems, at most 1.
"""
import argparse
import os
import sys

import pefile

VFT_APP = 0x1
VOS_NT_WINDOWS32 = 0x40004


def string_table(pe):
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            if getattr(block, "Key", b"") == b"StringFileInfo":
                for table in block.StringTable:
                    yield table.LangID.decode(), {k.decode(): v.decode("utf-8") for k, v in table.entries.items()}


def check(path, args, problems):
    name = os.path.basename(path)
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    numbers = [int(n) for n in args.version.split(".")]
    numbers += [0] * (4 - len(numbers))
    version = ".".join(map(str, numbers))
    expected = {
        "CompanyName": args.company,
        "FileVersion": version,
        "InternalName": os.path.splitext(name)[0],
        "LegalCopyright": args.copyright,
        "OriginalFilename": name,
        "ProductName": args.product,
        "ProductVersion": version,
    }
    tables = dict(string_table(pe))
    if "040904b0" not in tables:
        problems.append(f"{name}: no U.S. English Unicode string table (040904b0) in {sorted(tables)}")
        return
    strings = tables["040904b0"]
    for key, value in sorted(strings.items()):
        print(f"{name}: {key} = {value}")
    for key, value in expected.items():
        if strings.get(key) != value:
            problems.append(f"{name}: {key} is {strings.get(key)!r}, expected {value!r}")
    if not strings.get("FileDescription"):
        problems.append(f"{name}: no FileDescription")

    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        problems.append(f"{name}: no fixed file information")
        return
    ms, ls = (numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]
    for what, got in (("file version", (fixed.FileVersionMS, fixed.FileVersionLS)),
                      ("product version", (fixed.ProductVersionMS, fixed.ProductVersionLS))):
        if got != (ms, ls):
            problems.append(f"{name}: the fixed {what} is {got[0] >> 16}.{got[0] & 0xffff}."
                            f"{got[1] >> 16}.{got[1] & 0xffff}, expected {version}")
    if fixed.FileType != VFT_APP or fixed.FileOS != VOS_NT_WINDOWS32:
        problems.append(f"{name}: file type {fixed.FileType:#x} and OS {fixed.FileOS:#x}, expected an "
                        "application for Windows NT")
    if fixed.FileFlags & fixed.FileFlagsMask:
        problems.append(f"{name}: file flags {fixed.FileFlags:#x} (debug, pre-release, patched...) are set")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--version", "--product", "--company", "--copyright"):
        parser.add_argument(option, required=True)
    parser.add_argument("exes", nargs="+")
    args = parser.parse_args()
    problems = []
    for exe in args.exes:
        check(exe, args, problems)
    for problem in problems:
        print(f"problem: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
