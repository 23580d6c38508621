#!/usr/bin/env python3
"""Imports one large employee export and reports the time, the peak memory and the outcome.

usage: import_large.py CLI [--lines N] [--shared DIR] [--work DIR]

CLI is importador-cli: the Linux one, or the 32-bit Windows one (importador-cli.exe of an i686
build, cmake/mingw-w64-i686.cmake), which is run under Wine through cmake/wine-run.sh. The export
of N lines (default 8,000,000: about 1.5 GB in and 1.6 GB of table, past the index's memory
bound, within the 2 GB a table may have) is made by the shared gen_export.py, and loaded into a
fresh copy of the demo funciona.dbf with its five index tags. 10,800,000 lines or more pass the
2 GB of the .dbf: the import must then be refused at line 10,737,416, the table unchanged.

A 32-bit process has 2 GB of address space (4 GB when large-address-aware, on 64-bit Windows):
this is the run that shows whether a table the format allows still loads in it. The peak is
that of the process tree (GNU time), so under Wine it includes Wine's own share.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--lines", type=int, default=8_000_000)
    ap.add_argument("--shared", default=os.path.join(ROOT, "..", "shared", "bench"))
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench-large"))
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    export = os.path.join(args.work, f"funcionarios-{args.lines}.txt")
    if not os.path.exists(export):
        subprocess.check_call([sys.executable, os.path.join(args.shared, "gen_export.py"),
                               str(args.lines), export])
    run_dir = os.path.join(args.work, "run")
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    demo = os.path.join(ROOT, "demo", "export")
    for ext in ("dbf", "fpt", "cdx"):
        shutil.copyfile(os.path.join(demo, "funciona." + ext),
                        os.path.join(run_dir, "funciona." + ext))
    before = {n: os.path.getsize(os.path.join(run_dir, n)) for n in os.listdir(run_dir)}
    link = os.path.join(run_dir, "funcionarios.txt")
    os.symlink(export, link)

    cmd = [args.cli, "--funcionarios", link, "--separador-decimal", ","]
    if args.cli.lower().endswith(".exe"):
        cmd = ["sh", os.path.join(ROOT, "cmake", "wine-run.sh")] + cmd
    peak_file = os.path.join(args.work, "peak.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + cmd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    with open(peak_file) as f:
        peak_kb = int(f.read().split()[-1])
    print(f"{args.lines} lines ({os.path.getsize(export):,} bytes): exit {proc.returncode}, "
          f"{seconds:.1f} s, peak {peak_kb / 1024:.0f} MB")
    for stream in (proc.stdout, proc.stderr):
        text = stream.decode("utf-8", "replace").strip()
        if text:
            print(text)
    os.remove(link)
    after = {n: os.path.getsize(os.path.join(run_dir, n)) for n in os.listdir(run_dir)}
    for name in sorted(after):
        note = "" if before.get(name) != after[name] else " (as it was)"
        print(f"  {name:28s} {after[name]:15,d} bytes{note}")


if __name__ == "__main__":
    main()
