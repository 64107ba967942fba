#!/usr/bin/env bash
# Makes the Debian package of a build tree with CPack, unpacks it and checks its files and
# control fields, the desktop entry and the AppStream metainfo, that the program looks for its
# clip where the package puts it, and that pulsegram-send and its manual page are there and run.
# Usage: package_test.sh BUILD_DIR SCRATCH_DIR RES_DIR BIN_DIR DATA_DIR APP_ID VERSION HOMEPAGE MAN_DIR
set -euo pipefail
build=$1 scratch=$2 res=$3 bindir=$4 datadir=$5 app_id=$6 version=$7 homepage=$8 mandir=$9

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_same() {
  cmp -s "$1" "$2" || fail "$2 is missing or differs from $1"
}
expect_line() {
  grep -Fqx -- "$2" "$1" || fail "$1 has no line '$2'"
}

rm -rf "$scratch"
mkdir -p "$scratch"
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/pulsegram_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $deb; CPack made:" "$scratch"/*.deb >&2
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local actual
  actual=$(field "$1")
  [ "$actual" = "$2" ] || fail "control field $1 is '$actual', expected '$2'"
}
expect_field Package pulsegram
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section net
expect_field Homepage "$homepage"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^@\<\>]+@[^@\<\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no extended text: '$(field Description)'"
# dpkg-shlibdeps found the libraries the program links against.
depends=$(field Depends)
depended=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in libc6 libstdc++6 libssl3 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Fqx "$package" <<<"$depended" || fail "Depends lacks $package: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/DEBIAN"
[ -s "$scratch/DEBIAN/md5sums" ] || fail "the package has no md5sums"

program=$root$bindir/pulsegram
[ -x "$program" ] || fail "$program is missing or not executable"
for size in 16 48 128 256; do
  expect_same "$res/icons/pulsegram-$size.png" "$root$datadir/icons/hicolor/${size}x${size}/apps/pulsegram.png"
done
expect_same "$res/icons/pulsegram.svg" "$root$datadir/icons/hicolor/scalable/apps/pulsegram.svg"

# The clip's path is compiled into the program.
clip=$(strings -a "$program" | grep -o -m1 '/.*/velmora\.avi$' || true)
if [ -z "$clip" ]; then
  fail "no clip path in $program"
else
  expect_same "$res/velmora.avi" "$root$clip"
  expect_same "$res/velmora@2x.avi" "$(dirname "$root$clip")/velmora@2x.avi"
fi

desktop=$root$datadir/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
expect_line "$desktop" "Name=Velmora Pulsegram"
expect_line "$desktop" "Exec=pulsegram"
expect_line "$desktop" "Icon=pulsegram"
expect_line "$desktop" "Terminal=false"
expect_line "$desktop" "Categories=Network;Utility;"

metainfo=$root$datadir/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 || {
  cat "$scratch/appstream.log" >&2
  fail "appstreamcli rejects $metainfo"
}
grep -Fq "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "$metainfo does not launch $app_id.desktop"

# The companion runs from the unpacked tree, and its manual page is compressed and reads
# without a warning from groff.
send=$root$bindir/pulsegram-send
if [ ! -x "$send" ]; then
  fail "$send is missing or not executable"
else
  [ "$("$send" --version)" = "pulsegram-send $version" ] || fail "$send --version says '$("$send" --version)'"
  "$send" --help >"$scratch/send-help.txt" || fail "$send --help ended with status $?"
  grep -q -- '--transport' "$scratch/send-help.txt" || fail "$send --help does not list --transport"
  [ "$("$send" --dry-run --hostname h --timestamp 2026-02-05T09:03:07Z -f local7 -s warning hi)" = "<188>Feb  5 09:03:07 h hi" ] ||
    fail "$send --dry-run does not print the expected message"
fi
receive=$root$bindir/pulsegram-receive
if [ ! -x "$receive" ]; then
  fail "$receive is missing or not executable"
else
  [ "$("$receive" --version)" = "pulsegram-receive $version" ] || fail "$receive --version says '$("$receive" --version)'"
  "$receive" --help >"$scratch/receive-help.txt" || fail "$receive --help ended with status $?"
  grep -q -- '--expect' "$scratch/receive-help.txt" || fail "$receive --help does not list --expect"
fi
for page in pulsegram-send pulsegram-receive pulsegram; do
  manual=$root$mandir/man1/$page.1.gz
  if [ ! -f "$manual" ]; then
    fail "$manual is missing"
  else
    gzip -t "$manual" || fail "$manual is not gzip"
    warnings=$(zcat "$manual" | groff -t -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $manual: $warnings"
  fi
done
zcat "$root$mandir/man1/pulsegram-send.1.gz" | grep -Fq -- '\-\-rate' || fail "the manual page of pulsegram-send does not describe --rate"

# The unpacked program starts and is still running after its 5 s splash.
status=0
QT_QPA_PLATFORM=offscreen timeout 8 "$program" >"$scratch/program.log" 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  cat "$scratch/program.log" >&2
  fail "$program ended with status $status before it was stopped"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the package is $deb" >&2
  exit 1
fi
echo "$deb: all checks passed"
