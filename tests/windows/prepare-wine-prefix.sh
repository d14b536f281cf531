#!/usr/bin/env bash
# Makes the Wine prefix WINEPREFIX ready for the window: created if missing, and a CJK font
# standing in for 宋体 (SimSun), which Wine does not ship, so that the Chinese texts show.
# Usage: prepare-wine-prefix.sh WINE
set -euo pipefail
wine=$1
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
export WINEDEBUG=-all
marker="$WINEPREFIX/vantrel-fonts-ready"
[ -e "$marker" ] && exit 0
"$wine" wineboot -i >/dev/null 2>&1 || true
font=/usr/share/fonts/truetype/arphic/uming.ttc
if [ -e "$font" ]; then
    cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    for name in "宋体" SimSun NSimSun; do
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$name" /t REG_SZ \
            /d "AR PL UMing CN" /f >/dev/null 2>&1
    done
fi
"$(dirname "$wine")/wineserver" -w 2>/dev/null || true
touch "$marker"
