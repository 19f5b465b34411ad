#!/usr/bin/env bash
# The desktop files are valid: the menu entry (desktop-file-validate), the AppStream metainfo
# (appstreamcli, offline), and the history file type tells history files from text logs, by
# content even without the .log name (shared-mime-info's database, queried through GIO).
# Usage: test_desktop_files.sh SOURCE_DIR BUILD_DIR HISTORY_FILE
set -euo pipefail
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"
src=$1
build=$2
history=$3
desktop=$src/packaging/linux/lgr47abc.desktop
metainfo=$build/packaging/org.lgr47.companion.metainfo.xml

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate reports: $out"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
expect_in "$out" "Validation was successful"

# The entry opens history files given by a file manager, and the metainfo names the same type.
entry=$(cat -- "$desktop")
expect_line "$entry" "Exec=lgr47abc %F"
expect_line "$entry" "MimeType=application/x-lgr47-history;"
expect_in "$(cat -- "$metainfo")" "<mediatype>application/x-lgr47-history</mediatype>"

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/share/mime/packages" "$scratch/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$scratch/share/mime/packages/"
cp "$src/packaging/linux/lgr47-history.xml" "$scratch/share/mime/packages/lgr47.xml"
update-mime-database "$scratch/share/mime"
printf '2026-12-16 10:00:00 service started\n' >"$scratch/files/service.log"
cp -- "$history" "$scratch/files/history.log"
cp -- "$history" "$scratch/files/renamed.dat"
type_of() {
  XDG_DATA_DIRS=$scratch/share XDG_DATA_HOME=$scratch/none gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
for case in "service.log text/x-log" "history.log application/x-lgr47-history" \
  "renamed.dat application/x-lgr47-history"; do
  file=${case% *}
  want=${case#* }
  got=$(type_of "$scratch/files/$file")
  [ "$got" = "$want" ] || fail "$file is $got, expected $want"
done
echo "desktop files: all checks passed"
