#!/usr/bin/env python3
"""Runs every benchmark of the door against its floor or peer and prints one table:
measure | door | floor/peer | ratio | goal. Each figure and its floor come from the same
run; the machine's load is shown before and after, as a loaded machine moves them.

  scans     record scans over a 32767-entry catalogue (catalogue_scans_bench)
  output    CPU per file-list page and the per-byte send path (output_path_bench)
  download  ZModem and YModem through the door, ZModem on telnet (download_throughput.py)
  remote    start to logo, CPU per page, console writes, idle wake-ups (remote_call.py)
  local     peak memory (local_call.py)
  list      L's first page after a change to files/ (list_after_change.py)
  nodes     4 nodes pressing D at once (busy_nodes.py)

Usage: run_all.py BUILD_DIR [--runs N] [NAME...]
  --runs N  runs of each whole-program measure, taken in turn with its floor (each
            script's own default otherwise)
  NAME      only these groups, in this order (all of them otherwise)
"""
import json
import os
import subprocess
import sys

import busy_nodes
import door_bench as db
import download_throughput
import list_after_change
import local_call
import remote_call


def google_benchmark(name):
    """The rows of a Google Benchmark program whose benchmarks report against a floor
    (a label and the counters door_*, floor_*, ratio and goal_*)."""
    def rows(build, runs):
        out = subprocess.run([db.program(build, name), "--benchmark_format=json"],
                             check=True, stdout=subprocess.PIPE).stdout
        result = []
        for b in json.loads(out)["benchmarks"]:
            if "error_occurred" in b and b["error_occurred"]:
                sys.exit("%s: %s" % (b["name"], b.get("error_message", "failed")))
            unit = next((k[5:] for k in b if k.startswith("door_")), None)
            if not b.get("label") or unit is None:
                continue
            extra = "".join(", %.0f %s" % (b[k], k.replace("_", " "))
                            for k in ("page_bytes", "bytes") if k in b)
            result.append(db.Row(b["label"] + extra, "%.3g %s" % (b["door_" + unit], unit),
                                 "%.3g %s" % (b["floor_" + unit], unit),
                                 db.ratio_text(b["ratio"]), "<= %g %s" % (b["goal_" + unit], unit)))
        return result
    return rows


# Each group's rows, and its runs unless given; a Google Benchmark program sets its own.
GROUPS = {
    "scans": (google_benchmark("catalogue_scans_bench"), 1),
    "output": (google_benchmark("output_path_bench"), 1),
    "download": (download_throughput.rows, download_throughput.RUNS),
    "remote": (remote_call.rows, remote_call.RUNS),
    "local": (local_call.rows, local_call.RUNS),
    "list": (list_after_change.rows, list_after_change.RUNS),
    "nodes": (busy_nodes.rows, busy_nodes.RUNS),
}


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    build = os.path.abspath(args.pop(0))
    runs = None
    if args[:1] == ["--runs"]:
        runs = int(args[1])
        args = args[2:]
    names = args or list(GROUPS)
    for name in names:
        if name not in GROUPS:
            sys.exit("no such group: %s\n%s" % (name, __doc__))
    print(db.load_text())
    table = []
    for name in names:
        print("== %s" % name, flush=True)
        rows, default_runs = GROUPS[name]
        table += rows(build, runs or default_runs)
        print(db.load_text(), flush=True)
    print()
    db.print_table(table)


if __name__ == "__main__":
    main()
