#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times whole-archive passes of the marrowvale tool, as whole processes, each beside its goal.

Every command runs under hyperfine, once per round (--runs 1), so that the commands compared are
paired: each round runs all of them, in a shuffled order, right after the archive is read back
into the page cache. CPU time is user + system of the process and its children; the figures are
medians over the rounds of each round's ratio, with the same for wall time beside. Peak RSS comes
from /usr/bin/time -f %M. The archives whose entries share bytes are run under `timeout`, and
extracted into a folder of bounded size, since a reader that copies each entry's bytes writes
tens of gigabytes there. Where it can, the caller makes the scratch folder a tmpfs: extract and
tar then write to memory alike, and emptying a folder of 90,000 files takes no minutes of unlinks.
"""

import argparse
import json
import os
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60
TIMED_OUT = 124  # timeout's exit status when it stopped the command
# A run slower than this is not repeated: one such figure is far past any goal already.
REPEAT_BELOW_SECONDS = 5.0


def read_through(*paths):
    """The machine drops file pages left unused for a while: read the inputs back into the cache."""
    for path in paths:
        with open(path, "rb") as source:
            while source.read(1 << 24):
                pass


def empty_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def hyperfine_once(commands):
    """Runs each (name, argv) once, in the given order; returns {name: (wall, cpu, exit code)}."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        argv = ["hyperfine", "--shell=none", "--runs", "1", "--style", "none", "-i",
                "--export-json", export.name]
        for name, command in commands:
            argv += ["--command-name", name, shlex.join(command)]
        result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if result.returncode != 0:
            sys.exit(f"hyperfine failed: {result.stderr.decode(errors='replace').strip()}")
        runs = json.load(open(export.name))["results"]
    return {run["command"]: (run["times"][0], run["user"] + run["system"], run["exit_codes"][0])
            for run in runs}


def median_ratio(rounds, numerator, denominator, index):
    return statistics.median(numerator(r)[index] / denominator(r)[index] for r in rounds)


def check_exits(rounds, names):
    for r in rounds:
        for name in names:
            if r[name][2] != 0:
                sys.exit(f"{name} exited with {r[name][2]}")


def verify_against_cat(tool, archive, label, rounds_count):
    rounds = []
    for _ in range(rounds_count):
        commands = [("info", [tool, "-a", archive, "info"]),
                    ("verify", [tool, "-a", archive, "verify"]),
                    ("cat", ["cat", archive])]
        random.shuffle(commands)
        read_through(archive)
        rounds.append(hyperfine_once(commands))
    check_exits(rounds, ["info", "verify", "cat"])

    def ratio(index):
        return statistics.median(
            (r["verify"][index] - r["info"][index]) / r["cat"][index] for r in rounds)

    cpu = {name: statistics.median(r[name][1] for r in rounds) for name in rounds[0]}
    goal = "goal <= 1.5x" if label == "forward" else "reported"
    print(f"verify - info, {label} chains: {ratio(1):.2f}x cat CPU ({goal}); wall {ratio(0):.2f}x"
          f"  [CPU medians: verify {cpu['verify']:.3f} s, info {cpu['info']:.3f} s,"
          f" cat {cpu['cat']:.3f} s]")


def peak_rss_kib(command, runs=3):
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if result.returncode != 0:
            sys.exit(f"{shlex.join(command)} failed: {result.stderr.decode(errors='replace')}")
        peaks.append(int(result.stderr.decode().strip().splitlines()[-1]))
    return statistics.median(peaks)


def verify_peak_rss(tool, archive, label):
    read_through(archive)
    verify = peak_rss_kib([tool, "-a", archive, "verify"])
    info = peak_rss_kib([tool, "-a", archive, "info"])
    print(f"peak RSS of verify - info, {label} chains: {(verify - info) / 1024:.1f} MiB"
          f" (goal <= 64 MiB)  [verify {verify / 1024:.1f} MiB, info {info / 1024:.1f} MiB]")


def extract_against_tar(tool, archives, tar, scratch, rounds_count):
    """archives: {label: path}. Each extraction starts in an empty folder, emptied untimed."""
    rounds = []
    for _ in range(rounds_count):
        commands = [(f"extract {label}", [tool, "-a", path, "extract", "--to",
                                          os.path.join(scratch, label)])
                    for label, path in archives.items()]
        commands.append(("tar", ["tar", "-xf", tar, "-C", os.path.join(scratch, "tar")]))
        random.shuffle(commands)
        result = {}
        for name, command in commands:
            empty_folder(command[-1])
            os.sync()
            read_through(tar, *archives.values())
            result.update(hyperfine_once([(name, command)]))
        rounds.append(result)
    check_exits(rounds, rounds[0].keys())
    for name, command in commands:
        shutil.rmtree(command[-1], ignore_errors=True)
    for label in archives:
        name = f"extract {label}"
        cpu = median_ratio(rounds, lambda r: r[name], lambda r: r["tar"], 1)
        wall = median_ratio(rounds, lambda r: r[name], lambda r: r["tar"], 0)
        goal = "goal <= 1.0x" if label == "forward" else "reported"
        print(f"extract, {label} chains: {cpu:.2f}x tar -xf CPU ({goal}); wall {wall:.2f}x"
              f"  [CPU medians: extract"
              f" {statistics.median(r[name][1] for r in rounds):.2f} s,"
              f" tar {statistics.median(r['tar'][1] for r in rounds):.2f} s]")


def last_line(command):
    """What a failing command says last, from a run of its own, untimed."""
    result = subprocess.run(["timeout", str(TIMEOUT_SECONDS)] + command, capture_output=True)
    lines = (result.stdout + result.stderr).decode(errors="replace").strip().splitlines()
    return lines[-1] if lines else ""


def describe(runs, command):
    wall = statistics.median(run[0] for run in runs)
    cpu = statistics.median(run[1] for run in runs)
    exits = sorted({run[2] for run in runs})
    if TIMED_OUT in exits:
        return f"timed out ({TIMEOUT_SECONDS} s; CPU {cpu:.1f} s)"
    figure = f"{wall:.3f} s wall, {cpu:.3f} s CPU ({len(runs)} run(s))"
    if exits == [0]:
        return figure
    # Quick but failed: what it said tells whether it did the pass at all.
    said = last_line(command) if wall < REPEAT_BELOW_SECONDS else ""
    return f"{figure}, exit {'/'.join(map(str, exits))}: {said}"


def sharing_passes(tool, label, archive, scratch, rounds_count):
    """verify and extract, each under timeout, repeated only while they stay quick."""
    figures = {}
    passes = [("verify", [tool, "-a", archive, "verify"])]
    if scratch:
        passes.append(("extract", [tool, "-a", archive, "extract", "--to", scratch]))
    else:
        figures["extract"] = "skipped: no folder of bounded size to extract into"
    for name, command in passes:
        runs = []
        while len(runs) < rounds_count:
            if name == "extract":
                empty_folder(scratch)
            read_through(archive)
            runs.append(hyperfine_once(
                [(name, ["timeout", str(TIMEOUT_SECONDS)] + command)])[name])
            if runs[-1][0] >= REPEAT_BELOW_SECONDS:
                break
        if name == "extract":
            empty_folder(scratch)
        figures[name] = describe(runs, command)
    if scratch:
        shutil.rmtree(scratch, ignore_errors=True)
    for name, figure in figures.items():
        print(f"{name}, {label}: {figure} (goal < 1 s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True, help="the marrowvale program")
    parser.add_argument("--forward", required=True, help="stored files, forward chains")
    parser.add_argument("--shuffled", required=True, help="the same files, shuffled blocks")
    parser.add_argument("--tar", required=True, help="a tar of the same files, as extracted")
    parser.add_argument("--scratch", required=True, help="a folder for the extractions")
    parser.add_argument("--bounded", action="store_true",
                        help="the scratch folder is of bounded size, so the archives whose "
                             "entries share bytes are extracted there too (skipped otherwise)")
    parser.add_argument("--sharing", action="append", default=[], metavar="LABEL=ARCHIVE",
                        help="an archive whose entries share bytes (repeatable)")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    print(f"Whole passes: CPU (user + system) medians of {args.rounds} paired rounds,"
          " warm page cache; wall time beside")
    for label, archive in [("forward", args.forward), ("shuffled", args.shuffled)]:
        verify_against_cat(args.tool, archive, label, args.rounds)
    for label, archive in [("forward", args.forward), ("shuffled", args.shuffled)]:
        verify_peak_rss(args.tool, archive, label)
    extract_against_tar(args.tool, {"forward": args.forward, "shuffled": args.shuffled},
                        args.tar, args.scratch, args.rounds)
    for item in args.sharing:
        label, archive = item.split("=", 1)
        scratch = os.path.join(args.scratch, "shared") if args.bounded else None
        sharing_passes(args.tool, label, archive, scratch, args.rounds)


if __name__ == "__main__":
    main()
