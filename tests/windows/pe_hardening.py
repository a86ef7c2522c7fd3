#!/usr/bin/python3
"""Reads the hardening of Windows executables back from their PE files:

    pe_hardening.py [--manifest FILE.exe]... EXE...

For each executable, a table of what it carries, and a problem line (exit status 1) for each
property that a release must have and it lacks:
- ASLR with high-entropy addresses (DYNAMIC_BASE, HIGH_ENTROPY_VA) and the base relocations it
  needs, DEP (NX_COMPAT), terminal-server awareness (TERMINAL_SERVER_AWARE);
- the load configuration directory, with DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32: the
  statically imported DLLs come from System32 only;
- GCC's stack protector and _FORTIFY_SOURCE, seen through the messages of libssp's failure
  handlers, which are linked in only when the code calls them (the executables are stripped);
- SetDefaultDllDirectories imported, which the start-up code calls;
- for each --manifest executable, a manifest (RT_MANIFEST 1) that asks for asInvoker and names
  the supported Windows versions.
Control Flow Guard is reported and not required: this GCC cannot build it.
"""
import argparse
import os
import sys

import pefile

LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
GUARD_CF = 0x4000
# What libssp writes as __stack_chk_fail and the __*_chk functions fail.
STACK_PROTECTOR_MESSAGE = b"stack smashing detected"
FORTIFY_MESSAGE = b"buffer overflow detected"


def manifest_of(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return b""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return b""


def imports_of(pe):
    names = set()
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        for symbol in entry.imports:
            if symbol.name:
                names.add(symbol.name.decode())
    return names


def check(path, want_manifest):
    """Returns the problems of one executable; prints its table."""
    pe = pefile.PE(path)
    with open(path, "rb") as data:
        raw = data.read()
    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    flag = lambda name: bool(characteristics & pefile.DLL_CHARACTERISTICS[f"IMAGE_DLLCHARACTERISTICS_{name}"])
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]].Size
    load_config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    dependent_load_flags = None
    if load_config is not None:
        # pefile names the field by its old name.
        dependent_load_flags = load_config.struct.Reserved1
    manifest = manifest_of(pe)
    properties = [
        # property, what the file has, required?
        ("DYNAMIC_BASE (ASLR)", flag("DYNAMIC_BASE"), True),
        ("HIGH_ENTROPY_VA", flag("HIGH_ENTROPY_VA"), True),
        ("base relocations (.reloc)", relocations > 0, True),
        ("NX_COMPAT (DEP)", flag("NX_COMPAT"), True),
        ("TERMINAL_SERVER_AWARE", flag("TERMINAL_SERVER_AWARE"), True),
        ("load config: DependentLoadFlags = SYSTEM32",
         dependent_load_flags == LOAD_LIBRARY_SEARCH_SYSTEM32, True),
        ("SetDefaultDllDirectories imported", "SetDefaultDllDirectories" in imports_of(pe), True),
        ("stack protector (libssp)", STACK_PROTECTOR_MESSAGE in raw, True),
        ("_FORTIFY_SOURCE (libssp __*_chk)", FORTIFY_MESSAGE in raw, True),
        ("Control Flow Guard (not available)", flag("GUARD_CF"), False),
    ]
    if want_manifest:
        properties.append(("manifest: asInvoker", b'level="asInvoker"' in manifest, True))
        properties.append(("manifest: supportedOS", b"supportedOS" in manifest, True))
    problems = []
    print(f"{os.path.basename(path)}:")
    for name, present, required in properties:
        print(f"  {name:45} {'yes' if present else 'no'}")
        if required and not present:
            problems.append(f"{os.path.basename(path)}: no {name}")
    if load_config is not None:
        print(f"  {'load config size':45} {load_config.struct.Size:#x}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifest", action="append", default=[],
                        help="an executable's file name whose manifest is checked")
    parser.add_argument("exes", nargs="+")
    args = parser.parse_args()
    problems = []
    for exe in args.exes:
        problems += check(exe, os.path.basename(exe) in args.manifest)
    for problem in problems:
        print(f"problem: {problem}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
