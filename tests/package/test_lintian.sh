#!/usr/bin/env bash
# lintian finds no error in the package and no program without the distribution's hardening
# (other warnings and information tags are listed, not fatal).
# Usage: test_lintian.sh PACKAGE_DIR
set -euo pipefail
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"
deb=$(the_deb "$1")
out=$(lintian --fail-on error --display-info --no-tag-display-limit "$deb" 2>&1) || fail "lintian reports errors:
$out"
printf '%s\n' "$out"
if printf '%s\n' "$out" | grep '^E: ' >/dev/null; then fail "lintian reports errors"; fi
# The programs carry the distribution's hardening.
if printf '%s\n' "$out" | grep 'hardening-no-' >/dev/null; then fail "lintian finds programs without hardening"; fi
echo "lintian: no errors"
