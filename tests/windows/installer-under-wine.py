#!/usr/bin/env python3
"""Installs vantrel-setup.exe silently into a fresh Wine prefix, for the current user and then for
all users, and checks each time that both programs and the Start menu entry are in place, that
the installed vantrel-links.exe --version runs, and that the silent uninstall leaves neither a
file, the entry nor the uninstall key behind.

Usage: installer-under-wine.py WINE SETUP_EXE PREFIX  (PREFIX is removed and made afresh)"""
import os
import pathlib
import shutil
import subprocess
import sys

wine, setup, prefix = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]).resolve()
wineserver = str(pathlib.Path(wine).with_name("wineserver"))
env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"
failures = []


def run(*command, check=True):
    done = subprocess.run(list(command), env=env, capture_output=True, timeout=180)
    if check and done.returncode != 0:
        failures.append(f"{' '.join(command)} exited {done.returncode}: {done.stderr[-300:]!r}")
    return done


def settle():
    """Waits until every process of the prefix has ended (an uninstaller runs from a copy)."""
    subprocess.run([wineserver, "-w"], env=env, timeout=180)


def found(name):
    return sorted(p for p in (prefix / "drive_c").rglob(name) if "windows" not in p.parts[-4:-1])


def check(mode, hive):
    run(wine, setup, "/S", f"/{mode}")
    settle()
    programs = found("vantrel.exe")
    links = found("vantrel-links.exe")
    shortcuts = found("Vantrel.lnk")
    if len(programs) != 1 or len(links) != 1 or programs[0].parent != links[0].parent:
        failures.append(f"{mode}: programs installed as {programs} and {links}")
        return
    if len(shortcuts) != 1:
        failures.append(f"{mode}: Start menu entries {shortcuts}")
    folder = programs[0].parent
    print(f"{mode}: installed in {folder.relative_to(prefix)}, entry {shortcuts}")
    version = run(wine, str(links[0]), "--version")
    if b"vantrel-links" not in version.stdout:
        failures.append(f"{mode}: vantrel-links.exe --version printed {version.stdout!r}")
    if run(wine, "reg", "query", f"{hive}\\{KEY}", check=False).returncode != 0:
        failures.append(f"{mode}: no uninstall key under {hive}")
    run(wine, str(folder / "uninstall.exe"), "/S")
    settle()
    left = found("vantrel*.exe") + found("Vantrel.lnk") + found("uninstall.exe")
    if left or folder.exists():
        failures.append(f"{mode}: left behind {left} {folder if folder.exists() else ''}")
    if run(wine, "reg", "query", f"{hive}\\{KEY}", check=False).returncode == 0:
        failures.append(f"{mode}: the uninstall key is left under {hive}")


def main():
    shutil.rmtree(prefix, ignore_errors=True)
    run(wine, "wineboot", "-i", check=False)
    settle()
    check("CurrentUser", "HKCU")
    check("AllUsers", "HKLM")
    subprocess.run([wineserver, "-k"], env=env)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


sys.exit(main())
