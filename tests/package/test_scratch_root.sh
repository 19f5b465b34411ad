#!/usr/bin/env bash
# The package unpacked into a scratch root (dpkg -x) and run from there: the programs find
# share/lgr47 beside their bin/ folder, the user's settings land in a scratch XDG_CONFIG_HOME,
# nothing is written into the unpacked tree, and the package holds what it must and nothing else.
# Usage: test_scratch_root.sh PACKAGE_DIR HISTORY_FILE VERSION
set -euo pipefail
here=$(dirname -- "$0")
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$here/lib.sh"
deb=$(the_deb "$1")
history=$2
version=$3

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"

# The control data: computed dependencies, the udev reload after installing.
control=$(dpkg-deb --field "$deb")
expect_line "$control" "Package: lgr47"
expect_line "$control" "Version: $version"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libqcustomplot2.1-qt6 libudev1 libcrypt1 libqt6svg6; do
  expect_in "$depends" "$lib"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -x './postinst' >/dev/null || fail "no postinst in the package"

# The files of the installed layout, and no factory program or launcher.
for f in lgr47 lgr47abc lgr47-emu; do
  expect_exec "$root/usr/bin/$f"
  expect_file "$root/usr/share/man/man1/$f.1.gz"
done
for f in lang/1028.ini lang/1033.ini lang/2052.ini lang/para.ini Help/Manual.PDF Help/2052/Manual.PDF; do
  expect_file "$root/usr/share/lgr47/$f"
done
for f in applications/lgr47abc.desktop icons/hicolor/scalable/apps/lgr47abc.svg \
  metainfo/org.lgr47.companion.metainfo.xml mime/packages/lgr47.xml doc/lgr47/copyright doc/lgr47/changelog.gz; do
  expect_file "$root/usr/share/$f"
done
expect_file "$root/usr/lib/udev/rules.d/70-lgr47.rules"
expect_absent "$root/usr/bin/LGR47ABC_Factory"
expect_absent "$root/usr/bin/LaunchPad"
expect_absent "$root/usr/bin/SystemIni"

# A scratch user: home with a documents folder, settings below XDG_CONFIG_HOME.
home=$scratch/home
mkdir -p "$home/Documents"
export HOME=$home XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
unset XDG_DATA_HOME
before=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)

# lgr47 names the folders of the installed layout, relative to its own bin/.
out=$("$root/usr/bin/lgr47" --version)
expect_line "$out" "lgr47 $version"
expect_line "$out" "layout: installed"
expect_line "$out" "programs: $root/usr/bin"
expect_line "$out" "settings: $XDG_CONFIG_HOME/lgr47"
expect_line "$out" "shipped language files: $root/usr/share/lgr47/lang"
expect_line "$out" "manual: $root/usr/share/lgr47/Help"
expect_line "$out" "history files: $home/Documents"
expect_line "$out" "exports: $home/Documents"
# Without XDG_CONFIG_HOME the settings go to ~/.config/lgr47.
out=$(env -u XDG_CONFIG_HOME "$root/usr/bin/lgr47" --version)
expect_line "$out" "settings: $home/.config/lgr47"

# The shipped language files are read: the Chinese texts of a history file's statistics.
out=$("$root/usr/bin/lgr47" --lang 2052 stats "$history")
zh=$(grep -m1 '^ChartSubTitleB=' "$root/usr/share/lgr47/lang/2052.ini" | cut -d= -f2-)
[ -n "$zh" ] || fail "no ChartSubTitleB in the shipped 2052.ini"
expect_in "$out" "$zh"

# The manufacturer password lands in the user's folder, readable by its owner only.
printf 'factory1\n' | "$root/usr/bin/lgr47" set-mfr-password
[ "$(stat -c %a "$XDG_CONFIG_HOME/lgr47/mfr.ini")" = 600 ] || fail "mfr.ini is not 0600"

# The man page and --help come from one source: every option of --help is in the man page.
man_text=$(gzip -dc "$root/usr/share/man/man1/lgr47.1.gz")
expect_in "$man_text" '.SH FILES'
for option in $("$root/usr/bin/lgr47" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  expect_in "$man_text" "$(printf '%s' "$option" | sed 's/-/\\-/g')"
done

# lgr47abc: --help and --version without a display, then the windows offscreen with a history
# file given. SIGTERM is sent before the program runs and kept blocked (a blocked signal stays
# pending through exec), so it arrives the moment the program accepts it: the run ends as at the
# end of a desktop session, writing the settings.
abc=$root/usr/bin/lgr47abc
expect_in "$("$abc" --help)" "Usage: lgr47abc [OPTION]... [FILE]..."
out=$("$abc" --version)
expect_line "$out" "lgr47abc $version"
expect_line "$out" "manual: $root/usr/share/lgr47/Help"
rm -rf -- "$XDG_CONFIG_HOME"
# shellcheck disable=SC2016 # Perl's own variables
timeout 120 perl -MPOSIX=:signal_h -e \
  'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)) or die "sigprocmask: $!"; kill "TERM", $$; exec {$ARGV[0]} @ARGV or die "exec: $!"' \
  -- "$abc" "$history" || fail "lgr47abc did not end by itself with exit 0 (exit $?)"
expect_file "$XDG_CONFIG_HOME/lgr47/sys.ini"
[ "$(stat -c %a "$XDG_CONFIG_HOME/lgr47")" = 700 ] || fail "the settings folder is not 0700"

after=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the programs wrote into the unpacked tree:
$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") || true)"
echo "scratch root: all checks passed"
