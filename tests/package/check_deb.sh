#!/usr/bin/env bash
# Builds the Debian package with cpack, unpacks it with `dpkg -x` into a scratch root and checks
# what a desktop needs from it. Every failure says what was expected and what was found.
#
#     check_deb.sh BUILD_DIR SCRATCH_DIR VERSION SOURCE_ICON_PNG SOURCE_DIR VENDOR_LICENSE_FILE
set -euo pipefail
build=$1 scratch=$2 version=$3 source_icon=$4 source=$5 vendor_license=$6
name=machine-code-tool
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"
# cpack reads CPackConfig.cmake and runs the install rules from the build directory; as
# `make package` runs it, with the commit's time as SOURCE_DATE_EPOCH.
make_deb() {  # <output dir>
  if ! (cd "$build" && bash "$source/scripts/with-source-date-epoch" "$source" cpack -G DEB -B "$1") \
       >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack did not make the package" >&2
    exit 1
  fi
}
make_deb "$scratch/out"
debs=("$scratch"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

# --- Reproducible -----------------------------------------------------------------------------
# Made again a second later, the package has the same bytes; the executable holds neither the
# checkout's nor the build directory's path.
sleep 1
make_deb "$scratch/again"
cmp -s "$deb" "$scratch/again/$(basename "$deb")" ||
  fail "a second cpack run made a different package: $(cmp "$deb" "$scratch/again/$(basename "$deb")")"

# --- Control fields ---------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package is '$(field Package)', expected '$name'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)', expected '$(dpkg --print-architecture)'"
depends=$(field Depends)
[ -n "$depends" ] || fail "the Depends field is empty"
# The libraries the executable cannot start without must be among them.
for library in libc6 libstdc++6 libwxgtk libwxbase libpoconet libpoconetssl libpocofoundation libssl libsecret-1-0; do
  case ", $depends" in
    *", $library"*) ;;
    *) fail "Depends names no $library package: '$depends'" ;;
  esac
done

case ", $(field Recommends)" in
  *", ca-certificates"*) ;;
  *) fail "Recommends names no ca-certificates: '$(field Recommends)'" ;;
esac

# --- Files ------------------------------------------------------------------------------------
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
expected="usr/bin/machine-code
usr/bin/$name
usr/lib/$name/machine-code-clipboard.so
usr/lib/$name/machine-code-mail.so
usr/share/applications/$name.desktop
usr/share/doc/$name/changelog.gz
usr/share/doc/$name/copyright
usr/share/doc/$name/examples/request-form.txt
usr/share/doc/$name/relay-password.txt
usr/share/icons/hicolor/64x64/apps/$name.png
usr/share/lintian/overrides/$name
usr/share/man/man1/machine-code-tool.1.gz
usr/share/man/man1/machine-code.1.gz"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "the package's files differ from the expected ones:
--- expected
$expected
--- found
$actual"

exe=$root/usr/bin/$name
[ -x "$exe" ] || fail "usr/bin/$name is missing or not executable"
[ "$(head -c 4 "$exe" | od -An -c | tr -d ' ')" = "177ELF" ] || fail "usr/bin/$name is not an ELF file"
for path in "$(cd "$source" && pwd)" "$(cd "$build" && pwd)"; do
  grep -qaF "$path" "$exe" && fail "usr/bin/$name holds the build path $path"
done

# The command-line program runs without a display, as on a server reached over SSH, and its
# manual page reads.
cli=$root/usr/bin/machine-code
if [ -x "$cli" ]; then
  code=$(env -u DISPLAY -u WAYLAND_DISPLAY "$cli") || fail "usr/bin/machine-code failed without a display"
  [[ "$code" =~ ^[A-Za-z0-9+/]+=*$ ]] || fail "usr/bin/machine-code printed '$code', not a machine code"
  # Its first line; the build's settings follow.
  [ "$(env -u DISPLAY "$cli" --version | head -n 1)" = "machine-code $version" ] ||
    fail "machine-code --version is not $version"
  # The mail module from its installed place: check-relay's own usage error (2), which only the
  # module gives; without it the command could not run (5). Nothing goes to a relay.
  status=0
  out=$(env -u DISPLAY "$cli" check-relay --no-such-argument 2>&1) || status=$?
  [ "$status" = 2 ] || fail "machine-code check-relay did not load usr/lib/$name/machine-code-mail.so (status $status): $out"
else
  fail "usr/bin/machine-code is missing or not executable"
fi
manual=$root/usr/share/man/man1/machine-code.1.gz
if [ -f "$manual" ]; then
  source_page=$(gzip -dc "$manual") || fail "the manual page is not gzip"
  grep -q "^\.TH MACHINE-CODE 1 .*machine-code $version" <<<"$source_page" || fail "the manual page has no title line for $version"
  if command -v man >/dev/null; then
    page=$(MANWIDTH=80 man -l <(printf '%s\n' "$source_page") 2>&1) || fail "the manual page does not format: $page"
    for section in NAME SYNOPSIS "EXIT STATUS"; do
      grep -q "$section" <<<"$page" || fail "the manual page has no '$section'"
    done
  else
    echo "note: man is not installed; the manual page's title line was checked only" >&2
  fi
fi

icon=$root/usr/share/icons/hicolor/64x64/apps/$name.png
if [ -f "$icon" ]; then
  cmp -s "$icon" "$source_icon" || fail "the installed icon is not $source_icon"
  # PNG signature, then the IHDR chunk: width and height (4 bytes each, big-endian), bit depth 8,
  # colour type 6 (RGBA).
  header=$(head -c 26 "$icon" | od -An -tx1 | tr -d ' \n')
  [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "the icon is not a PNG: $header"
  [ "${header:32:16}" = "0000004000000040" ] || fail "the icon is not 64x64: ${header:32:16}"
  [ "${header:48:4}" = "0806" ] || fail "the icon is not 8-bit RGBA: ${header:48:4}"
fi

desktop=$root/usr/share/applications/$name.desktop
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate reports: $report"
  else
    echo "note: desktop-file-validate is not installed; the entry's own checks still run" >&2
  fi
  # The value of one key of the [Desktop Entry] group.
  value() { awk -v key="$1" -F= '/^\[/ {group = $0} group == "[Desktop Entry]" && $1 == key {
              sub(/^[^=]*=/, ""); print; exit}' "$desktop"; }
  [ "$(value Type)" = "Application" ] || fail "Type is '$(value Type)', expected 'Application'"
  for key in Name "Name[zh_CN]" Comment "Comment[zh_CN]"; do
    [ -n "$(value "$key")" ] || fail "the desktop entry has no $key"
  done
  # The entry must start the installed program and find the installed icon by its theme name.
  exec_word=$(value Exec | awk '{print $1}')
  [ -x "$root/usr/bin/$exec_word" ] || fail "Exec names '$exec_word', which is not in usr/bin"
  [ -f "$root/usr/share/icons/hicolor/64x64/apps/$(value Icon).png" ] ||
    fail "Icon names '$(value Icon)', which has no PNG in the hicolor theme"
  [ "$(value Terminal)" = "false" ] || fail "Terminal is '$(value Terminal)', expected 'false'"
fi

# How to store the relay password: the secret-tool line for the build's relay, in both languages.
doc=$root/usr/share/doc/$name/relay-password.txt
if [ -f "$doc" ]; then
  [ "$(grep -c 'secret-tool store --label=.* application machine-code-tool server .* port .* user ' "$doc")" -eq 2 ] ||
    fail "relay-password.txt does not give the secret-tool line in both languages"
  grep -q '@[A-Z_]*@' "$doc" && fail "relay-password.txt has values left unfilled"
fi

# The copyright file in Debian's machine-readable format, with the vendor's terms as the licence of
# every file; the changelog of this native package, whose newest entry is this version.
copyright=$root/usr/share/doc/$name/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file does not start with the machine-readable format's Format line"
  /usr/bin/python3 - "$copyright" "$vendor_license" <<'PY' || fail "the copyright file is not as expected (above)"
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
vendor = open(sys.argv[2], encoding="utf-8").read().strip()
problems = []
paragraphs = [p for p in re.split(r"\n\s*\n", text.strip()) if p]
files = [p for p in paragraphs if p.startswith("Files:")]
if [p.splitlines()[0] for p in files] != ["Files: *"]:
    problems.append(f"one Files: * paragraph expected, found {[p.splitlines()[0] for p in files]}")
for paragraph in paragraphs:
    for line in paragraph.splitlines():
        if not re.match(r"^([A-Za-z-]+: |[A-Za-z-]+:$| \S| \.$)", line):
            problems.append(f"a line that is neither a field nor a continuation: {line!r}")
if files:
    body = re.search(r"^License: (\S+)\n((?: .*\n?)+)", files[0], re.M)
    text_of = lambda lines: "\n".join("" if l == " ." else l[1:] for l in lines.splitlines())
    if not body or text_of(body.group(2)).strip() != vendor:
        problems.append("the licence of Files: * is not the text of MCT_VENDOR_LICENSE_FILE")
if "utfcpp" not in text:
    problems.append("the copyright file does not name utfcpp, whose headers are compiled in")
for problem in problems:
    print(f"FAIL: copyright: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
fi
changelog=$root/usr/share/doc/$name/changelog.gz
if [ -f "$changelog" ]; then
  newest=$(gzip -dc "$changelog" | dpkg-parsechangelog -l - -SVersion 2>&1) || fail "the changelog does not parse: $newest"
  [ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, not this version $version (packaging/changelog)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "package ok: $deb"
echo "Depends: $depends"
