#!/usr/bin/env python3
"""Times the employee import against the physical floor, alternating the two in one run.

usage: import_vs_floor.py CLI [--lines N[,N...]] [--rounds R] [--shared DIR] [--work DIR]

CLI is the built importador-cli. --lines names the export sizes, by default 1,000,000 lines
and 100,000 (a large company's export); every size takes its turn in each round. The floor
(floor.c) and the export generator (gen_export.py) are those of bench/floor/ (--shared names
another folder that holds the two).
Each round runs, in turn: the floor, the import into funciona.dbf with its five index tags,
and the import into a copy of funciona.dbf with the index set aside. Each run starts from a
fresh copy of the demo table. Prints the median wall time of each, the ratios to the floor's
median and the peak resident memory of each, for each size, with the machine's load average
before and after: on a shared machine the ratios hold where the times do not.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def run(cmd, work):
    """Runs cmd; returns (seconds, peak resident kilobytes)."""
    # GNU time reports the peak: a child of ours would start with a copy of this interpreter's.
    peak_file = os.path.join(work, "peak.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + cmd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}): {proc.stderr.decode('utf-8', 'replace')}")
    with open(peak_file) as f:
        kb = int(f.read().split()[-1])
    return seconds, kb


def fresh_table(src_dir, dst_dir, with_index):
    shutil.rmtree(dst_dir, ignore_errors=True)
    os.makedirs(dst_dir)
    for ext in ("dbf", "fpt", "cdx"):
        if ext == "cdx" and not with_index:
            continue
        shutil.copyfile(os.path.join(src_dir, "funciona." + ext), os.path.join(dst_dir, "funciona." + ext))
    if not with_index:
        # The table without its structural index: clear the flag that names it.
        with open(os.path.join(dst_dir, "funciona.dbf"), "r+b") as f:
            f.seek(28)
            flags = f.read(1)[0]
            f.seek(28)
            f.write(bytes([flags & ~0x01]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--lines", default="1000000,100000")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--shared", default=os.path.join(ROOT, "bench", "floor"))
    ap.add_argument("--work", default=os.path.join(ROOT, "out", "bench"))
    args = ap.parse_args()

    os.makedirs(args.work, exist_ok=True)
    floor = os.path.join(args.work, "floor")
    subprocess.check_call(["cc", "-O2", "-o", floor, os.path.join(args.shared, "floor.c")])
    sizes = [int(n) for n in args.lines.split(",")]
    exports = {}
    for lines in sizes:
        exports[lines] = os.path.join(args.work, f"funcionarios-{lines}.txt")
        if not os.path.exists(exports[lines]):
            subprocess.check_call([sys.executable, os.path.join(args.shared, "gen_export.py"),
                                   str(lines), exports[lines]])

    demo = os.path.join(ROOT, "demo", "export")
    data_dir = os.path.join(ROOT, "demo", "FOLHA", "FIRMA1")
    empty = os.path.join(demo, "funciona.dbf")
    names = ("floor", "import", "import-no-index")
    runs = {(lines, name): [] for lines in sizes for name in names}
    peak = {k: 0 for k in runs}
    load_before = os.getloadavg()
    for r in range(args.rounds):
        for lines in sizes:
            for name in names:
                run_dir = os.path.join(args.work, "run")
                fresh_table(demo, run_dir, name == "import")
                if name == "floor":
                    cmd = [floor, empty, exports[lines], os.path.join(run_dir, "out.dbf")]
                else:
                    link = os.path.join(run_dir, "funcionarios.txt")
                    os.symlink(exports[lines], link)
                    cmd = [args.cli, "--dados", data_dir, "--funcionarios", link,
                           "--separador-decimal", ","]
                seconds, kb = run(cmd, args.work)
                runs[(lines, name)].append(seconds)
                peak[(lines, name)] = max(peak[(lines, name)], kb)
                print(f"round {r + 1} {lines:8d} {name:16s} {seconds:7.3f} s  {kb / 1024:7.1f} MB",
                      flush=True)
    load_after = os.getloadavg()

    print(f"\n{args.rounds} rounds, medians; load average before "
          + " ".join(f"{x:.2f}" for x in load_before) + ", after "
          + " ".join(f"{x:.2f}" for x in load_after) + f", {os.cpu_count()} cores")
    for lines in sizes:
        base = statistics.median(runs[(lines, "floor")])
        print(f"{lines} lines:")
        for name in names:
            m = statistics.median(runs[(lines, name)])
            print(f"  {name:16s} {m:7.3f} s  {m / base:5.2f}x floor  "
                  f"peak {peak[(lines, name)] / 1024:6.1f} MB")


if __name__ == "__main__":
    main()
