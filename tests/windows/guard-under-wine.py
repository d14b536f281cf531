#!/usr/bin/env python3
"""Runs the guard probe twice under Wine: the second must see the first, and a start after the
first has ended must take the guard again. Usage: guard-under-wine.py WINE PROBE.exe"""
import subprocess
import sys
import uuid

wine, probe = sys.argv[1], sys.argv[2]
name = "vantrel-test-" + uuid.uuid4().hex


def start_holding():
    holder = subprocess.Popen([wine, probe, name], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    return holder, holder.stdout.readline().strip()


def run_once():
    return subprocess.run([wine, probe, name], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=120).stdout.strip()


holder, first = start_holding()
second = run_once()
holder.stdin.close()
holder.wait(timeout=120)
third = run_once()
print(f"first: {first}; second while the first runs: {second}; after it ended: {third}")
sys.exit(0 if (first, second, third) == ("acquired", "already running", "acquired") else 1)
