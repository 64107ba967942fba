#!/usr/bin/env bash
# Unpacks syslog-ng's loggen and the libraries it needs beside the build, without installing
# them: Debian's syslog-ng-core conflicts with rsyslog, which the tests need.
# Usage: fetch_loggen.sh FOLDER   (loggen is then FOLDER/usr/bin/loggen)
set -euo pipefail
folder=$1
[ -x "$folder/usr/bin/loggen" ] && exit 0
mkdir -p "$folder/debs"
cd "$folder/debs"
apt-get download syslog-ng-core libivykis0 libnet1 libjson-c5 libwrap0 >/dev/null 2>&1 ||
  { apt-get update -q >/dev/null 2>&1 && apt-get download syslog-ng-core libivykis0 libnet1 libjson-c5 libwrap0 >/dev/null; }
for deb in ./*.deb; do dpkg -x "$deb" "$folder"; done
[ -x "$folder/usr/bin/loggen" ]
