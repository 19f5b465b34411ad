#!/usr/bin/env bash
# lintian finds no error in the package (warnings are listed, not fatal).
# Usage: test_lintian.sh PACKAGE_DIR
set -euo pipefail
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"
deb=$(the_deb "$1")
out=$(lintian --fail-on error --no-tag-display-limit "$deb" 2>&1) || fail "lintian reports errors:
$out"
printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^E: '; then fail "lintian reports errors"; fi
echo "lintian: no errors"
