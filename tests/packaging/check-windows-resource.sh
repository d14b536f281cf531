#!/usr/bin/env bash
# Compiles res/vantrel.rc with mingw-w64's windres, decompiles the result and checks the version
# table and the icon group. Usage: check-windows-resource.sh SOURCE_DIR GENERATED_DIR
set -euo pipefail
source_dir=$1 generated=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-windres -I "$generated" -I "$source_dir/res" -O res \
    "$source_dir/res/vantrel.rc" -o "$work/vantrel.res"
x86_64-w64-mingw32-windres -I "$generated" -i "$work/vantrel.res" -O rc -o "$work/decompiled.rc"
decompiled=$(tr -d '\0' <"$work/decompiled.rc")
company=$(sed -n 's/.*"\(.*\)".*/\1/p' "$generated/VantrelResource.h" | head -n 1)
expect() {
    grep -qF -- "$1" <<<"$decompiled" || { echo "missing: $1"; echo "$decompiled"; exit 1; }
}
expect 'FILEVERSION 1, 0, 0, 0'
expect 'PRODUCTVERSION 1, 0, 0, 0'
expect 'FILEFLAGSMASK 0x3f'
expect 'FILEOS 0x4'
expect 'FILETYPE 0x1'
expect 'BLOCK "080403A8"'
expect "VALUE \"CompanyName\", \"$company\""
expect 'VALUE "FileDescription", "Vantrel"'
expect 'VALUE "FileVersion", "1.0.0.0"'
expect 'VALUE "ProductVersion", "1.0.0.0"'
expect 'VALUE "Translation", 0x804, 936'
expect 'LANGUAGE 4, 2'
expect '"MAINICON" 14 /* RT_GROUP_ICON */'
/usr/bin/python3 "$(dirname "$0")/check-icon.py" "$source_dir/res/icons/vantrel.ico"
echo "version resource and icon group as expected"
