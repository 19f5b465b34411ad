#!/usr/bin/env bash
# The package tests' fixture: builds the .deb with CPack into a scratch folder.
# Usage: build_package.sh CPACK CPACK_CONFIG OUT_DIR
set -euo pipefail
cpack=$1
config=$2
out=$3
rm -rf -- "$out"
mkdir -p -- "$out"
if ! "$cpack" --config "$config" -D CPACK_OUTPUT_FILE_PREFIX="$out" -B "$out/cpack" >"$out/cpack.log" 2>&1; then
  cat -- "$out/cpack.log"
  exit 1
fi
rm -rf -- "$out/cpack"
debs=("$out"/lgr47_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one lgr47_*.deb in $out"
  exit 1
fi
echo "built ${debs[0]}"
