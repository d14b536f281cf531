#!/usr/bin/env bash
# Builds the Debian package, checks its dependencies, files and hardening, runs lintian on it
# when lintian is installed, unpacks it into a temporary root and runs the unpacked
# vantrel-links. Usage: check-deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# libcurl's own symbol versions ask for less than the fetcher's options need.
for library in 'libcurl4 (>= 7.85.0)' libqt6widgets6 libstdc++6; do
    grep -qF "$library" <<<"$depends" || { echo "no dependency on $library"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/vantrel usr/bin/vantrel-links \
            usr/share/applications/com.example.vantrel.desktop \
            usr/share/metainfo/com.example.vantrel.metainfo.xml \
            usr/share/icons/hicolor/256x256/apps/com.example.vantrel.png \
            usr/share/icons/hicolor/16x16/apps/com.example.vantrel.png \
            usr/share/icons/hicolor/scalable/apps/com.example.vantrel.svg \
            usr/share/man/man1/vantrel.1.gz usr/share/man/man1/vantrel-links.1.gz \
            usr/share/bash-completion/completions/vantrel-links \
            usr/share/doc/vantrel/changelog.gz usr/share/doc/vantrel/copyright; do
    [ -e "$work/root/$file" ] || { echo "missing $file"; exit 1; }
done
# grep reads to the end: an early exit would break the pipe under pipefail.
for binary in vantrel vantrel-links; do
    path="$work/root/usr/bin/$binary"
    readelf -d "$path" | grep BIND_NOW >/dev/null || { echo "$binary: not bound at once (-z now)"; exit 1; }
    readelf -lW "$path" | grep GNU_RELRO >/dev/null || { echo "$binary: no RELRO"; exit 1; }
    nm -D "$path" | grep '_chk@' >/dev/null || { echo "$binary: no fortified calls"; exit 1; }
done
"$work/root/usr/bin/vantrel-links" --version
if command -v lintian >/dev/null; then
    # Every tag fails the check, down to the pedantic ones.
    lintian --pedantic --info --fail-on error,warning,info,pedantic "$deb"
    echo "lintian: clean"
else
    echo "lintian is not installed: package not linted"
fi
