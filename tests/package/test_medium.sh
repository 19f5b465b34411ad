#!/usr/bin/env bash
# The installation medium: `--target medium` assembles the folder LaunchPad expects, and its
# installers work: the port-access installer puts the rule into a staging rules folder
# (LGR47_UDEV_RULES_DIR), changes nothing on a dry run, says whether to log in again; Setup hands
# the package to the package installer (a dry run through stand-ins for pkexec and apt-get).
# Usage: test_medium.sh CMAKE BUILD_DIR
set -euo pipefail
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"
cmake=$1
build=$2
medium=$build/medium

"$cmake" --build "$build" --target medium >/dev/null
expect_exec "$medium/LaunchPad"
expect_exec "$medium/driver/CP210xVCPInstaller_x64"
expect_exec "$medium/driver/CP210xVCPInstaller_x86"
expect_file "$medium/driver/70-lgr47.rules"
expect_exec "$medium/soft/Setup"
deb=$(the_deb "$medium/soft")
expect_absent "$medium/soft/_CPack_Packages"
# LaunchPad is stripped on the medium: no symbol table.
if readelf -S "$medium/LaunchPad" | grep '\.symtab' >/dev/null; then fail "LaunchPad on the medium is not stripped"; fi

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
rules=$scratch/rules
mkdir -p "$rules"
for arch in x64 x86; do
  installer=$medium/driver/CP210xVCPInstaller_$arch
  rm -f -- "$rules/70-lgr47.rules"
  # A dry run writes nothing.
  out=$(LGR47_UDEV_RULES_DIR=$rules "$installer" --dry-run)
  expect_in "$out" "Would install $medium/driver/70-lgr47.rules as $rules/70-lgr47.rules"
  expect_absent "$rules/70-lgr47.rules"
  # At the computer's seat the rule's uaccess tag gives access at once.
  out=$(XDG_SEAT=seat0 LGR47_UDEV_RULES_DIR=$rules "$installer")
  expect_line "$out" "Installed the port-access rule: $rules/70-lgr47.rules"
  expect_in "$out" "You need not log in again."
  cmp -- "$medium/driver/70-lgr47.rules" "$rules/70-lgr47.rules" || fail "the installed rule differs"
  [ "$(stat -c %a "$rules/70-lgr47.rules")" = 644 ] || fail "the rule is not 0644"
  # A second run finds it; away from a seat, without the group dialout, a new login is needed.
  # Root is never told to join the group himself: he needs no access, his users do.
  if [ "$(id -u)" -eq 0 ]; then
    out=$(env -u XDG_SEAT -u SUDO_USER LGR47_UDEV_RULES_DIR="$rules" "$installer")
    expect_line "$out" "The port-access rule is installed already: $rules/70-lgr47.rules"
    expect_in "$out" "sudo usermod -aG dialout USER"
    case "$out" in *"dialout root"*) fail "root is told to join dialout: $out" ;; esac
  elif ! id -nG | tr ' ' '\n' | grep -x dialout >/dev/null; then
    out=$(env -u XDG_SEAT LGR47_UDEV_RULES_DIR="$rules" "$installer")
    expect_line "$out" "The port-access rule is installed already: $rules/70-lgr47.rules"
    expect_in "$out" "log out and log in again"
  fi
done
grep -q 'TAG+="uaccess"' "$rules/70-lgr47.rules" || fail "the rule lacks the uaccess tag"
grep -q 'GROUP="dialout"' "$rules/70-lgr47.rules" || fail "the rule lacks the group dialout"

# Setup chooses apt-get through pkexec on a desktop; a stand-in pkexec shows each argument it
# gets on a line of its own.
stand_ins=$scratch/bin
mkdir -p "$stand_ins"
printf '#!/bin/sh\nprintf "arg:%%s\\n" "$@"\n' >"$stand_ins/pkexec"
printf '#!/bin/sh\nexit 0\n' >"$stand_ins/apt-get"
chmod 755 "$stand_ins/pkexec" "$stand_ins/apt-get"
out=$(PATH=$stand_ins:$PATH DISPLAY=:0 "$medium/soft/Setup" --dry-run </dev/null)
expect_line "$out" "Would run: pkexec apt-get install -y -- $deb"
# Without a terminal and without a desktop a dry run still succeeds, saying what to do by hand.
no_installer=$scratch/no-installer
mkdir -p "$no_installer"
for tool in sh dirname cat; do ln -sf -- "$(command -v "$tool")" "$no_installer/$tool"; done
out=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH=$no_installer "$medium/soft/Setup" --dry-run </dev/null) ||
  fail "Setup --dry-run failed without a terminal: $out"
expect_in "$out" "sudo apt install $deb"
# The medium's path may hold blanks: the package path stays one argument.
cp -r -- "$medium" "$scratch/my medium"
out=$(PATH=$stand_ins:$PATH DISPLAY=:0 "$scratch/my medium/soft/Setup" </dev/null)
expect_line "$out" "arg:apt-get"
expect_line "$out" "arg:$scratch/my medium/soft/$(basename -- "$deb")"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 5 ] || fail "pkexec got other arguments: $out"
echo "medium: all checks passed"
