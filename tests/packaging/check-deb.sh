#!/usr/bin/env bash
# Builds the Debian package, checks its dependencies and files, unpacks it into a temporary root
# and runs the unpacked vantrel-links. Usage: check-deb.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libcurl4 libqt6widgets6 libstdc++6; do
    grep -q "$library" <<<"$depends" || { echo "no dependency on $library"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/vantrel usr/bin/vantrel-links \
            usr/share/applications/com.example.Vantrel.desktop \
            usr/share/metainfo/com.example.Vantrel.metainfo.xml \
            usr/share/icons/hicolor/256x256/apps/com.example.Vantrel.png \
            usr/share/icons/hicolor/16x16/apps/com.example.Vantrel.png \
            usr/share/man/man1/vantrel-links.1; do
    [ -e "$work/root/$file" ] || { echo "missing $file"; exit 1; }
done
"$work/root/usr/bin/vantrel-links" --version
