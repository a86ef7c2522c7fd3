#!/usr/bin/python3
"""scripts/third-party and the SBOM of scripts/windows-package, on a small link of their own:

    third_party_test.py SOURCE_DIR SCHEMA_DIR WORK_DIR [COMPILER]

A program is linked with MinGW, as the executables are, against a static library in a fixture
prefix that carries the provenance files of scripts/windows-deps, with libstdc++, the C runtime and
a Windows import library; a second prefix that nothing links has provenance too. The notices and
the SBOM made from that link, packaged by scripts/windows-package, must pass the check (the SBOM
valid against the CycloneDX 1.6 schema); each way of getting them wrong must fail it.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

SOURCE, SCHEMA, WORK = sys.argv[1:4]
COMPILER = sys.argv[4] if len(sys.argv) > 4 else "x86_64-w64-mingw32-g++-posix"
THIRD_PARTY = os.path.join(SOURCE, "scripts", "third-party")
PACKAGE = os.path.join(SOURCE, "scripts", "windows-package")

FIXTURE_COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: fixture

Files: *
Copyright: 2020 The Fixture Authors
License: Apache-2.0

Files: debian/*
Copyright: 2021 A Debian Maintainer
License: Apache-2.0

License: Apache-2.0
 On Debian systems, the complete text of the Apache License 2.0 can be found
 in /usr/share/common-licenses/Apache-2.0.
"""
FIXTURE_SOURCE = """Library: fixture
Package: fixture
Version: 1.2.3-4
Upstream-Version: 1.2.3
Distribution: debian-13
Newest-Listed: 1.2.3-4
File: fixture_1.2.3-4.dsc 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1234
File: fixture_1.2.3.orig.tar.gz fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210 56789
"""
# A notice below the includes, as in some of wx's sources, after a comment without one.
RANDOM_SOURCE = ("/*\n * random.c: numbers\n */\n#include <x.h>\n/* Copyright (c) 1983 The Regents of the fixture.\n"
                 " * Use it as long as this notice stays.\n */\nint code_not_a_notice;\n// Licence: kept too\n")
# The vendor, as the SBOM's manufacturer: a name in Chinese, as a vendor in China has it.
VENDOR = "艾克美打印科技有限公司"
INNER_LICENCE = "Copyright (c) 2019 The Inner Authors. Redistribution ... (the fixture's BSD-3-Clause text)\n"


def properties(component):
    return {p["name"]: p["value"] for p in component.get("properties", [])}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def make_prefix(root, library, source_text, archive_source=None):
    prefix = os.path.join(root, f"mingw-{library}-0123456789abcdef")
    os.makedirs(os.path.join(prefix, "lib"))
    if archive_source:
        obj = os.path.join(root, f"{library}.o")
        with open(obj[:-2] + ".c", "w") as f:
            f.write(archive_source)
        gcc = COMPILER.replace("g++", "gcc")
        subprocess.run([gcc, "-c", obj[:-2] + ".c", "-o", obj], check=True)
        subprocess.run(["x86_64-w64-mingw32-ar", "rcs", os.path.join(prefix, "lib", f"lib{library}.a"), obj], check=True)
    if source_text is not None:
        where = os.path.join(prefix, "share", "mct-provenance")
        os.makedirs(os.path.join(where, "licenses", "inner"))
        os.makedirs(os.path.join(where, "patches"))
        with open(os.path.join(where, "source.txt"), "w") as f:
            f.write(source_text.replace("fixture", library))
        with open(os.path.join(where, "copyright"), "w") as f:
            f.write(FIXTURE_COPYRIGHT)
        # A licence file by its path under licenses/, and a notice in a source file's comments,
        # named by its path in the library's source tree and copied by its name.
        with open(os.path.join(where, "bundled.txt"), "w") as f:
            f.write(f"{library}-inner\t2.0\tBSD-3-Clause\tinner/LICENSE\n"
                    f"{library}-random\t1.25\tBSD-3-Clause\tFoundation/src/random.c\n")
        with open(os.path.join(where, "licenses", "inner", "LICENSE"), "w") as f:
            f.write(INNER_LICENCE)
        with open(os.path.join(where, "licenses", "random.c"), "w") as f:
            f.write(RANDOM_SOURCE)
        with open(os.path.join(where, "patches", f"{library}-mingw.patch"), "w") as f:
            f.write("--- a/x.c\n+++ b/x.c\n@@ -1 +1 @@\n-a\n+b\n")
    return prefix


class ThirdParty(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.linked = make_prefix(WORK, "fixture", FIXTURE_SOURCE, "int fixture_value(void) { return 42; }\n")
        cls.unlinked = make_prefix(WORK, "unused", FIXTURE_SOURCE, "int unused_value(void) { return 7; }\n")
        cls.bare = make_prefix(WORK, "bare", None, "int bare_value(void) { return 9; }\n")
        cls.stray = os.path.join(WORK, "elsewhere")
        os.makedirs(cls.stray)
        shutil.copy(os.path.join(cls.bare, "lib", "libbare.a"), os.path.join(cls.stray, "libstray.a"))
        with open(os.path.join(WORK, "main.cpp"), "w") as f:
            f.write('#include <iostream>\n#include <windows.h>\nextern "C" int fixture_value(void);\n'
                    'extern "C" int unused_value(void);\n'
                    'int main() { std::cout << fixture_value(); MessageBoxA(0, "a", "b", 0); }\n')
        cls.exe = cls.link("program.exe", ["-L" + os.path.join(cls.linked, "lib"), "-lfixture",
                                           "-L" + os.path.join(cls.unlinked, "lib"), "-lunused"])
        cls.prefixes = ";".join([cls.linked, cls.unlinked])
        cls.headers = "/usr/include/utf8cpp"

    @classmethod
    def link(cls, name, libraries, source="main.cpp"):
        exe = os.path.join(WORK, name)
        # The program's own object lies in the project's tree (--own), as the build's do.
        own = os.path.join(WORK, "own", name + ".o")
        os.makedirs(os.path.dirname(own), exist_ok=True)
        result = run([COMPILER, "-c", "-O1", os.path.join(WORK, source), "-o", own])
        if result.returncode == 0:
            result = run([COMPILER, "-static", own, "-o", exe, *libraries, "-luser32", f"-Wl,-Map={exe}.map"])
        if result.returncode:
            raise AssertionError(f"linking {name} failed:\n{result.stderr}")
        return exe

    def collect(self, out, maps, prefixes=None):
        os.makedirs(out, exist_ok=True)
        command = [THIRD_PARTY, "collect", "--prefixes", prefixes or self.prefixes, "--own", WORK + "/own",
                   "--header", self.headers, "--version", "9.8.7", "--vendor", "Fixture Vendor",
                   "--notices", os.path.join(out, "THIRD-PARTY-NOTICES.txt"),
                   "--sbom", os.path.join(out, "sbom.json")]
        for exe, map_path in maps:
            command += ["--exe", f"{exe}={map_path}"]
        return run(command)

    def package(self, out):
        """The zip with the program and the notices, and the SBOM and sums beside it, as
        scripts/windows-package makes them; unpacked in out/unpacked."""
        strip = os.path.join(WORK, "copy-as-strip")
        with open(strip, "w") as f:
            f.write('#!/bin/sh\ncp "$3" "$2"\n')
        os.chmod(strip, 0o755)
        contents = os.path.join(out, "contents.txt")
        with open(contents, "w", encoding="utf-8") as f:
            f.write(f"folder fixture-9.8.7-win64\nsource {SOURCE}\nstrip {strip}\nexe {self.exe}\n"
                    f"text {out}/THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt\nsbom {out}/sbom.json\n"
                    f"company {VENDOR}\nsupport-url https://example.com/support\n"
                    "support-email support@example.com\nsupport-phone 400-000-0000\n"
                    f"setting MCT_SMTP_HOST smtp.example.com\nsetting MCT_COMPANY_NAME {VENDOR}\n")
        zip_path = os.path.join(out, "dist", "fixture-9.8.7-win64.zip")
        result = run([PACKAGE, "--contents", contents, "--zip", zip_path], env=dict(os.environ, SOURCE_DATE_EPOCH="1700000000"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(os.path.join(out, "unpacked"))
        return os.path.join(out, "dist"), os.path.join(out, "unpacked", "fixture-9.8.7-win64")

    def check(self, package, dist, maps=None, prefixes=None):
        command = [THIRD_PARTY, "check", "--prefixes", prefixes or self.prefixes, "--own", WORK + "/own",
                   "--header", self.headers, "--package", package,
                   "--sbom", os.path.join(dist, "fixture-9.8.7-win64.cdx.json"),
                   "--schema-dir", SCHEMA]
        for exe, map_path in maps or [("program.exe", self.exe + ".map")]:
            command += ["--exe", f"{exe}={map_path}"]
        return run(command)

    def good(self):
        out = os.path.join(WORK, "good")
        if not getattr(ThirdParty, "packaged", False):
            result = self.collect(out, [("program.exe", self.exe + ".map")])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.package(out)
            ThirdParty.packaged = True
        return out

    def test_notices_and_sbom_of_the_link(self):
        out = self.good()
        dist, folder = os.path.join(out, "dist"), os.path.join(out, "unpacked", "fixture-9.8.7-win64")
        result = self.check(folder, dist)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8-sig") as f:
            notices = f.read().replace("\r\n", "\n")
        with open(os.path.join(dist, "fixture-9.8.7-win64.cdx.json"), encoding="utf-8") as f:
            sbom = json.load(f)
        libraries = {c["name"]: c for c in sbom["components"] if c["type"] == "library"}
        # What the link took, and only that: not the prefix whose library nothing pulled in, not
        # the import library of user32.dll.
        self.assertEqual(sorted(libraries), ["fixture", "libgcc", "libstdc++", "mingw-w64-crt", "utfcpp",
                                             "winpthreads"], json.dumps(sorted(libraries)))
        for text in ("1. fixture 1.2.3 (Debian 1.2.3-4)", "Licence: Apache-2.0", FIXTURE_COPYRIGHT.splitlines()[4],
                     "Contains: fixture-inner 2.0, BSD-3-Clause", INNER_LICENCE.strip(),
                     "Changed by this project's patch fixture-mingw.patch", "GCC RUNTIME LIBRARY EXCEPTION",
                     "Apache License\n", "ZPL-2.1"):
            self.assertIn(text, notices)
        # Each licence text of /usr/share/common-licenses once, however many files refer to it.
        self.assertEqual(notices.count("TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION"), 1)
        self.assertNotIn("unused", notices)
        # Of a source file, the notice in its comments, not its code.
        self.assertIn("random.c (its comments that give the copyright and licence)", notices)
        self.assertIn("Copyright (c) 1983 The Regents of the fixture.\n * Use it as long as this notice stays.", notices)
        self.assertIn("// Licence: kept too", notices)
        for text in ("code_not_a_notice", "random.c: numbers"):
            self.assertNotIn(text, notices)
        fixture = libraries["fixture"]
        self.assertEqual(fixture["purl"], "pkg:deb/debian/fixture@1.2.3-4?arch=source&distro=debian-13")
        self.assertEqual(fixture["licenses"], [{"expression": "Apache-2.0", "acknowledgement": "concluded"}])
        self.assertEqual([r["hashes"][0]["content"][:4] for r in fixture["externalReferences"]], ["0123", "fedc"])
        self.assertEqual([c["name"] for c in fixture["components"]], ["fixture-inner", "fixture-random", "libfixture.a"])
        self.assertIn("fixture-mingw.patch", json.dumps(fixture["pedigree"]))
        self.assertEqual(libraries["libstdc++"]["licenses"],
                         [{"expression": "GPL-3.0-or-later WITH GCC-exception-3.1", "acknowledgement": "concluded"}])
        self.assertTrue(libraries["libstdc++"]["purl"].startswith("pkg:deb/debian/gcc-mingw-w64@"))
        self.assertEqual(sbom["metadata"]["timestamp"], "2023-11-14T22:13:20Z")
        # What BSI TR-03183-2 asks. The archive that the link took, by its path in the prefix, with
        # its hashes; the installed toolchain's by their paths.
        archive = fixture["components"][2]
        with open(os.path.join(self.linked, "lib", "libfixture.a"), "rb") as f:
            data = f.read()
        self.assertEqual(archive["hashes"], [{"alg": "SHA-256", "content": hashlib.sha256(data).hexdigest()},
                                             {"alg": "SHA-512", "content": hashlib.sha512(data).hexdigest()}])
        self.assertEqual(properties(archive), {"bsi:component:filename": "libfixture.a", "bsi:component:executable": "executable",
                                               "bsi:component:archive": "archive", "bsi:component:structured": "structured",
                                               "mct:path": "lib/libfixture.a"})
        self.assertTrue(any(properties(f).get("mct:path", "").endswith("/libstdc++.a")
                            for f in libraries["libstdc++"]["components"]), libraries["libstdc++"])
        self.assertEqual(libraries["mingw-w64-crt"]["supplier"], {"name": "Debian", "url": ["https://www.debian.org/"]})
        # The application: both hashes of the packaged file, its supplier, its file properties.
        program = next(c for c in sbom["components"] if c["type"] == "application")
        with open(os.path.join(folder, "program.exe"), "rb") as f:
            self.assertEqual(program["hashes"][1], {"alg": "SHA-512", "content": hashlib.sha512(f.read()).hexdigest()})
        self.assertEqual(program["supplier"]["name"], VENDOR)
        self.assertEqual(properties(program)["bsi:component:executable"], "executable")
        # The metadata: the vendor from the settings, the tools with their versions, the settings.
        metadata = sbom["metadata"]
        self.assertEqual(metadata["manufacturer"], {"name": VENDOR, "url": ["https://example.com/support"],
                                                    "contact": [{"name": VENDOR, "email": "support@example.com",
                                                                 "phone": "400-000-0000"}]})
        self.assertEqual(metadata["authors"], metadata["manufacturer"]["contact"])
        tools = {t["name"]: t["version"] for t in metadata["tools"]["components"]}
        self.assertEqual(sorted(tools), ["scripts/third-party", "scripts/windows-package", "x86_64-w64-mingw32-g++-posix",
                                         "x86_64-w64-mingw32-ld"])
        self.assertTrue(all(tools.values()), tools)
        self.assertEqual(properties(metadata), {"mct:setting:MCT_SMTP_HOST": "smtp.example.com",
                                                "mct:setting:MCT_COMPANY_NAME": VENDOR, "mct:setting:signing": "not signed"})
        with open(os.path.join(dist, "fixture-9.8.7-win64.zip"), "rb") as f:
            self.assertEqual(metadata["component"]["hashes"][1]["content"], hashlib.sha512(f.read()).hexdigest())
        # The dependency graph from the link, and what the SBOM says is complete.
        graph = {d["ref"]: d.get("dependsOn") for d in sbom["dependencies"]}
        self.assertEqual(graph["application:program.exe"], [f"component:{name}" for name in sorted(libraries, key=str.lower)])
        self.assertEqual([(c["aggregate"], c.get("assemblies")) for c in sbom["compositions"]][0],
                         ("complete", ["application:program.exe"]))
        with open(os.path.join(dist, "SHA256SUMS")) as f:
            self.assertEqual(sorted(line.split()[1] for line in f), ["fixture-9.8.7-win64.cdx.json",
                                                                      "fixture-9.8.7-win64.zip"])
        # The same link gives the same SBOM, serial number and all.
        again = os.path.join(WORK, "again")
        self.assertEqual(self.collect(again, [("program.exe", self.exe + ".map")]).returncode, 0)
        self.package(again)
        for name in ("fixture-9.8.7-win64.cdx.json", "fixture-9.8.7-win64.zip"):
            with open(os.path.join(dist, name), "rb") as a, open(os.path.join(again, "dist", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), f"{name} differs between two runs")

    def test_a_link_that_no_component_accounts_for_fails(self):
        self.write("stray.cpp", 'extern "C" int bare_value(void);\nint main() { return bare_value(); }\n')
        stray = self.link("stray.exe", ["-L" + os.path.join(WORK, "elsewhere"), "-lstray"], source="stray.cpp")
        bare = self.link("bare.exe", ["-L" + os.path.join(self.bare, "lib"), "-lbare"], source="stray.cpp")
        cases = [
            # an archive in no prefix, no package, not the project's
            ([("stray.exe", stray + ".map")], self.prefixes, "libstray.a, which neither a library prefix nor a Debian package holds"),
            # a prefix without the provenance of scripts/windows-deps
            ([("bare.exe", bare + ".map")], ";".join([self.prefixes, self.bare]), "has no share/mct-provenance/source.txt"),
        ]
        for maps, prefixes, expected in cases:
            result = self.collect(os.path.join(WORK, "failing"), maps, prefixes)
            self.assertNotEqual(result.returncode, 0, f"{maps}: collected\n{result.stderr}")
            self.assertIn(expected, result.stderr, f"{maps}: expected '{expected}' in:\n{result.stderr}")

    def write(self, name, text):
        with open(os.path.join(WORK, name), "w") as f:
            f.write(text)

    def test_shipped_files_that_differ_from_the_link_fail_the_check(self):
        out = self.good()

        def drop_component(sbom):
            sbom["components"] = [c for c in sbom["components"] if c["name"] != "winpthreads"]

        def invalid(sbom):
            sbom["components"][1]["licenses"] = [{"expression": 42}]

        def wrong_hash(sbom):
            sbom["components"][0]["hashes"][0]["content"] = "0" * 64

        def wrong_sha512(sbom):
            sbom["components"][0]["hashes"][1]["content"] = "0" * 128

        def archive_not_linked(sbom):
            fixture = next(c for c in sbom["components"] if c["name"] == "fixture")
            fixture["components"][2]["hashes"][1]["content"] = "1" * 128

        def no_creator(sbom):
            del sbom["metadata"]["manufacturer"]
            sbom["compositions"] = [c for c in sbom["compositions"] if c["aggregate"] != "complete"]

        def property_twice(sbom):
            libgcc = next(c for c in sbom["components"] if c["name"] == "libgcc")
            libgcc["properties"].append({"name": "bsi:component:archive", "value": "no archive"})

        def notices_without(notices):
            return notices.replace("1. fixture 1.2.3", "1. fixtura 1.2.3")

        def unlinked_component(sbom):
            extra = dict(next(c for c in sbom["components"] if c["name"] == "fixture"), name="unused")
            extra["bom-ref"] = "component:unused"
            sbom["components"].append(extra)

        def notices_with_unlinked(notices):
            return notices.replace("\nCopyright files of the source packages",
                                   "\n9. unused 1.0 (Debian 1.0-1)\n\nCopyright files of the source packages", 1)

        # Each row changes the packaged files in one way, and the check must name it. The changes
        # touch different components, so one package holds them all and one check runs.
        cases = [
            # a linked component missing from the SBOM
            (drop_component, None, "winpthreads is linked into program.exe but is not in the SBOM"),
            # a value the schema refuses
            (invalid, None, "the SBOM is not valid CycloneDX 1.6: components/1/licenses:"),
            # an executable that is not the one packaged
            (wrong_hash, None, "the SBOM gives program.exe the SHA-256 ['" + "0" * 64),
            (wrong_sha512, None, "the SBOM gives program.exe the SHA-512 ['" + "0" * 128),
            # a library archive that is not the one linked
            (archive_not_linked, None, "the SBOM gives fixture the linked files [('lib/libfixture.a', '" + "1" * 128),
            # what TR-03183-2 asks of the SBOM and of each component
            (no_creator, None, "the SBOM names no manufacturer (metadata.manufacturer)"),
            (no_creator, None, "the SBOM's compositions state nothing complete"),
            (property_twice, None, "the SBOM gives component:libgcc 2 bsi:component:archive, not one"),
            # notices that name another component than the one linked
            (None, notices_without, "fixture is linked but THIRD-PARTY-NOTICES.txt does not list it"),
            # a component that no executable links, in the SBOM and in the notices
            (unlinked_component, None, "the SBOM lists unused, which no executable links"),
            (None, notices_with_unlinked, "THIRD-PARTY-NOTICES.txt lists unused, which no executable links"),
        ]
        case = os.path.join(WORK, "changed")
        shutil.rmtree(case, ignore_errors=True)
        shutil.copytree(out, case)
        dist, folder = os.path.join(case, "dist"), os.path.join(case, "unpacked", "fixture-9.8.7-win64")
        sbom_path = os.path.join(dist, "fixture-9.8.7-win64.cdx.json")
        notices_path = os.path.join(folder, "THIRD-PARTY-NOTICES.txt")
        with open(sbom_path) as f:
            sbom = json.load(f)
        with open(notices_path, encoding="utf-8") as f:
            notices = f.read()
        # Each change once, however many rows name what it breaks.
        for change_sbom in dict.fromkeys(change for change, _, _ in cases if change):
            change_sbom(sbom)
        for change_notices in dict.fromkeys(change for _, change, _ in cases if change):
            notices = change_notices(notices)
        with open(sbom_path, "w") as f:
            json.dump(sbom, f)
        with open(notices_path, "w", encoding="utf-8") as f:
            f.write(notices)
        result = self.check(folder, dist)
        self.assertNotEqual(result.returncode, 0, f"the check passed:\n{result.stdout}")
        for _, _, expected in cases:
            self.assertIn(expected, result.stdout, f"expected '{expected}' in:\n{result.stdout}{result.stderr}")
        # And the unchanged package passes.
        self.assertEqual(self.check(os.path.join(out, "unpacked", "fixture-9.8.7-win64"), os.path.join(out, "dist")).returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
