#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the benchmark figures, each beside its baseline, the ratio and the goal.

Reads Google Benchmark's JSON (run with repetitions, aggregates only: the medians are used),
hyperfine's JSON of the whole-process runs and heaptrack_print's peak heap line.
"""

import argparse
import json
import re
import sys

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_medians(path):
    """Benchmark name -> median seconds per iteration (CPU time, or wall time where the
    benchmark asked for it), bytes and items per iteration."""
    with open(path) as source:
        report = json.load(source)
    medians = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "median":
            continue
        name = run["run_name"]
        scale = UNIT_SECONDS[run.get("time_unit", "ns")]
        key = "real_time" if name.endswith("/real_time") else "cpu_time"
        seconds = run[key] * scale
        medians[name.removesuffix("/real_time")] = {
            "seconds": seconds,
            "bytes_per_second": run.get("bytes_per_second"),
            "items_per_second": run.get("items_per_second"),
            "cpu_per_pass": run.get("cpu_per_pass"),
            "heap_per_table_byte": run.get("heap_per_table_byte"),
            "skipped": bool(run.get("error_occurred")),
        }
    return report.get("context", {}), medians


def load_processes(path):
    """Command name -> median wall seconds of the whole process."""
    with open(path) as source:
        report = json.load(source)
    return {result["command"]: result["median"] for result in report["results"]}


def parse_bytes(text):
    """heaptrack_print's sizes: decimal prefixes (9.95M is 9,950,000 bytes)."""
    match = re.fullmatch(r"([0-9.]+)([KMGT]?)B?", text.strip())
    if not match:
        return None
    power = " KMGT".index(match.group(2) or " ")
    return float(match.group(1)) * 1000 ** power


def speed(bytes_per_second):
    if bytes_per_second is None:
        return "-"
    for unit, size in (("GiB/s", 2**30), ("MiB/s", 2**20)):
        if bytes_per_second >= size:
            return f"{bytes_per_second / size:.2f} {unit}"
    return f"{bytes_per_second / 2**10:.1f} KiB/s"


def duration(seconds):
    for unit, size in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= size:
            return f"{seconds / size:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def rate(items_per_second):
    if items_per_second is None:
        return "-"
    return f"{items_per_second / 1000:.0f}k files/s"


class Table:
    def __init__(self):
        self.rows = []
        self.failed = 0

    def add(self, figure, value, baseline, baseline_value, ratio, goal, met):
        verdict = "-" if met is None else ("yes" if met else "NO")
        if met is False:
            self.failed += 1
        self.rows.append((figure, value, baseline, baseline_value,
                          "-" if ratio is None else f"{ratio:.2f}", goal, verdict))

    def print(self, out):
        header = ("figure", "value", "baseline", "baseline value", "ratio", "goal", "met")
        widths = [max(len(str(row[i])) for row in [header] + self.rows) for i in range(len(header))]
        line = "  ".join("{:<%d}" % width for width in widths)
        print(line.format(*header).rstrip(), file=out)
        print("  ".join("-" * width for width in widths), file=out)
        for row in self.rows:
            print(line.format(*row).rstrip(), file=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--benchmarks", required=True, help="Google Benchmark JSON output")
    parser.add_argument("--info-command", default="marrowvale info",
                        help="hyperfine's name for the tool's info run")
    parser.add_argument("--processes", required=True,
                        help="hyperfine JSON export, on the compact archive")
    parser.add_argument("--scattered-processes",
                        help="hyperfine JSON export, on the scattered archive")
    parser.add_argument("--inspect-command", required=True,
                        help="hyperfine's name of the inspection run")
    parser.add_argument("--peak-heap", required=True,
                        help="heaptrack_print's peak heap value, e.g. 9.95M")
    args = parser.parse_args()

    context, medians = load_medians(args.benchmarks)
    table = Table()

    def get(name):
        found = medians.get(name)
        if found is None or found["skipped"]:
            print(f"missing or failed benchmark: {name}", file=sys.stderr)
            return None
        return found

    def faster(figure, name, baseline, baseline_name, goal_text, least):
        a, b = get(name), get(baseline_name)
        if a is None or b is None:
            table.add(figure, "-", baseline, "-", None, goal_text, None)
            return
        ratio = a["bytes_per_second"] / b["bytes_per_second"]
        table.add(figure, speed(a["bytes_per_second"]), baseline, speed(b["bytes_per_second"]),
                  ratio, goal_text, None if least is None else ratio >= least)

    def slower(figure, name, baseline, baseline_name, goal_text, most):
        a, b = get(name), get(baseline_name)
        if a is None or b is None:
            table.add(figure, "-", baseline, "-", None, goal_text, None)
            return
        ratio = a["seconds"] / b["seconds"]
        table.add(figure, duration(a["seconds"]), baseline, duration(b["seconds"]), ratio,
                  goal_text, None if most is None else ratio <= most)

    kinds = ("records", "text", "incompressible", "zeros")
    for kind in kinds:
        wanted = kind in ("records", "text")
        faster(f"decompress_lrs, {kind}", f"decompress/lrs/{kind}", "LZ4 decoder",
               f"decompress/lz4/{kind}", ">= 0.70 x" if wanted else "-",
               0.70 if wanted else None)
    for kind in kinds:
        faster(f"decompress_lrs, {kind}", f"decompress/lrs/{kind}", "reference decoder",
               f"decompress/reference/{kind}", ">= 4 x", 4.0)
    for kind in kinds:
        faster(f"decompress_lrs, {kind}", f"decompress/lrs/{kind}", "memcpy of the output",
               f"decompress/memcpy/{kind}", "-", None)

    # The goals hold for the default read path, the mapping; the positional path, a system call
    # per block, is shown for comparison.
    for layout in ("contiguous", "scattered"):
        for path in ("mapped", "positional"):
            goal = path == "mapped"
            slower(f"read_file_data 200 KiB, {layout}, {path}",
                   f"read_file_data/{path}/{layout}", "mapping gather",
                   f"read_file_data/mapping_gather/{layout}", "<= 2 x" if goal else "-",
                   2.0 if goal else None)

    # open() against the bare walk with one preadv per block, in the same process, on both layouts:
    # half of it at most on the default read path. The walk over a mapping is shown beside it.
    for layout, prefix in (("compact", "open/"), ("scattered", "open/scattered/")):
        for path in ("mapped", "positional"):
            goal = path == "mapped"
            slower(f"DatDatabase::open, 100,000 files, {layout}, {path}", f"{prefix}{path}",
                   "per-block preadv walk", f"{prefix}node_walk_preadv",
                   "<= 0.5 x" if goal else "-", 0.5 if goal else None)
        slower(f"  node walk over a mapping, {layout}", f"{prefix}node_walk",
               "per-block preadv walk", f"{prefix}node_walk_preadv", "-", None)
        slower(f"  node walk batched through io_uring, {layout}", f"{prefix}node_walk_uring",
               "per-block preadv walk", f"{prefix}node_walk_preadv", "-", None)

    slower("  node walk over a mapping made once", "open/node_walk_mapped_once", "node walk",
           "open/node_walk", "-", None)

    slower("MotionTable::read, sample table", "motion_table/read", "skim of the same bytes",
           "motion_table/skim", "<= 4 x", 4.0)
    for shape in ("flooding_keys", "stride_65536_keys", "flooding_link_groups"):
        slower(f"MotionTable::read, {shape}", f"motion_table/read/{shape}",
               "skim of the same bytes", f"motion_table/skim/{shape}", "<= 4 x", 4.0)
    # Tables of two million records: the heap the parsed table holds is the figure.
    for shape in ("two_million_cycles", "two_million_one_anim_cycles"):
        slower(f"MotionTable::read, {shape}", f"motion_table/read/{shape}",
               "skim of the same bytes", f"motion_table/skim/{shape}", "-", None)
        held = medians.get(f"motion_table/read/{shape}", {}).get("heap_per_table_byte")
        table.add("  heap held by the parsed table",
                  "-" if held is None else f"{held:.2f} x", "the table's bytes", "1 x", held,
                  "-", None)
    slower("report of the sample table", "motion_table/report", "MotionTable::read",
           "motion_table/read", "-", None)

    for path in ("mapped", "positional"):
        one = get(f"fetch_all/{path}/threads:1")
        two = get(f"fetch_all/{path}/threads:2")
        if one is None or two is None:
            table.add(f"get_file of every file, 2 threads, {path}", "-", "1 thread", "-", None,
                      ">= 1.8 x", None)
            continue
        ratio = two["items_per_second"] / one["items_per_second"]
        goal = path == "mapped"
        table.add(f"get_file of every file, 2 threads, {path}", rate(two["items_per_second"]),
                  "1 thread", rate(one["items_per_second"]), ratio,
                  ">= 1.8 x" if goal else "-", ratio >= 1.8 if goal else None)
        # Near 1 when the threads do no more work together than one alone: then a scaling short
        # of 2 is the machine's other load, not contention inside the library.
        if one["cpu_per_pass"] and two["cpu_per_pass"]:
            table.add(f"  CPU time of one pass, 2 threads, {path}", duration(two["cpu_per_pass"]),
                      "1 thread", duration(one["cpu_per_pass"]),
                      two["cpu_per_pass"] / one["cpu_per_pass"], "-", None)

    for layout, path in (("compact", args.processes), ("scattered", args.scattered_processes)):
        if path is None:
            continue
        processes = load_processes(path)
        inspect = processes.get(args.inspect_command)
        info = processes.get(args.info_command)
        ways = {name: seconds for name, seconds in processes.items()
                if name not in (args.inspect_command, args.info_command)}
        if not ways:
            continue
        best_name = min(ways, key=ways.get)
        for name, seconds in sorted(ways.items()):
            table.add(f"{name}, {layout}", duration(seconds), "-", "-", None, "-", None)
        for label, seconds, limit in (("whole inspection process", inspect, 1.5),
                                      ("whole `marrowvale info` process", info, 1.0)):
            if seconds is None:
                continue
            ratio = seconds / ways[best_name]
            table.add(f"{label}, {layout}", duration(seconds), best_name,
                      duration(ways[best_name]), ratio, f"<= {limit} x", ratio <= limit)

    peak = parse_bytes(args.peak_heap)
    limit = 4 * 2**20
    if peak is None:
        table.add("peak heap of the inspection", args.peak_heap, "limit", "4 MiB", None,
                  "<= 4 MiB", None)
    else:
        table.add("peak heap of the inspection", f"{peak / 2**20:.2f} MiB", "limit", "4 MiB",
                  peak / limit, "<= 4 MiB", peak <= limit)

    load = context.get("load_avg") or []
    print("Medians of interleaved repetitions: CPU time of single-threaded benchmarks, wall time")
    print("of the threaded ones and of whole processes. Load average at the start: "
          + (", ".join(f"{value:.2f}" for value in load) or "?"))
    if load and load[0] > 1.0:
        print(f"The machine was busy (load {load[0]:.1f} on {context.get('num_cpus', '?')} cores):"
              " wall times run long and")
        print("two threads cannot scale; CPU times hold up better.")
    table.print(sys.stdout)
    print(f"\n{table.failed} goal(s) not met")


if __name__ == "__main__":
    main()
