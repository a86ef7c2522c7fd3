#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: lintian reports no error and no warning that
# the package does not explain in an override of its own, and every override there carries its
# reason (a comment line right above it, as lintian's manual asks).
#
#     check_lintian.sh BUILD_DIR SCRATCH_DIR SOURCE_DIR
set -euo pipefail
build=$1 scratch=$2 source=$3
rm -rf "$scratch"
mkdir -p "$scratch"
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/install-deps)" >&2; exit 1; }
if ! (cd "$build" && bash "$source/scripts/with-source-date-epoch" "$source" cpack -G DEB -B "$scratch") \
     >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack did not make the package" >&2
  exit 1
fi
debs=("$scratch"/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
failures=0

# Overrides without a reason explain nothing.
dpkg -x "$deb" "$scratch/root"
overrides=$scratch/root/usr/share/lintian/overrides/machine-code-tool
if [ -f "$overrides" ]; then
  unexplained=$(awk '/^[[:space:]]*$/ {next} /^#/ {reason = 1; next} {if (!reason) print; reason = 0}' "$overrides")
  [ -z "$unexplained" ] || { echo "FAIL: overrides without a reason above them:"; echo "$unexplained"; failures=1; } >&2
fi

# --tag-display-limit 0: every instance; overridden tags are left out of the report (lintian's
# default) and are counted in the summary line that --show-overrides would expand.
report=$(lintian --tag-display-limit 0 --display-info --pedantic "$deb" 2>&1) || true
echo "$report"
# E: errors, W: warnings. I: (informational) and P: (pedantic) are shown, not failed.
problems=$(grep -E '^[EW]: ' <<<"$report" || true)
if [ -n "$problems" ]; then
  echo "FAIL: lintian reports errors or warnings that no override explains:" >&2
  echo "$problems" >&2
  failures=1
fi
[ "$failures" -eq 0 ] || exit 1
echo "lintian: no error or unexplained warning in $(basename "$deb")"
