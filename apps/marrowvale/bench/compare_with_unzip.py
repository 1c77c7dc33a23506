#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the marrowvale tool against unzip on the same files, as whole processes.

The zip archive holds the archive's files stored without compression (zip -0). Each round runs
every command once, in a shuffled order, so that a slow moment of the machine spreads over all of
them; the medians of the rounds are compared. Output goes to /dev/null; every extraction starts
from an empty folder on the same disk, emptied outside the timing.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time


def empty_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def timed(command, cwd=None):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=cwd)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({result.returncode}): "
                 f"{result.stderr.decode(errors='replace').strip()}")
    return seconds


def read_through(*paths):
    """The machine drops file pages left unused for a while: read the inputs back into the cache."""
    for path in paths:
        with open(path, "rb") as source:
            while source.read(1 << 24):
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True, help="the marrowvale program")
    parser.add_argument("--archive", required=True, help="the archive")
    parser.add_argument("--zip", required=True, help="a zip of the same files, stored")
    parser.add_argument("--scratch", required=True, help="a folder for the extractions")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    ours_to = os.path.join(args.scratch, "marrowvale")
    theirs_to = os.path.join(args.scratch, "unzip")
    # name -> (command, folder to empty first or None)
    commands = {
        "marrowvale ls": ([args.tool, "-a", args.archive, "ls"], None),
        "unzip -l": (["unzip", "-l", args.zip], None),
        "marrowvale verify": ([args.tool, "-a", args.archive, "verify"], None),
        "unzip -tq": (["unzip", "-tq", args.zip], None),
        "marrowvale extract": ([args.tool, "-a", args.archive, "extract", "--to", ours_to],
                               ours_to),
        "unzip -q": (["unzip", "-q", args.zip, "-d", theirs_to], theirs_to),
    }
    times = {name: [] for name in commands}
    order = list(commands)
    for _ in range(args.rounds):
        random.shuffle(order)
        for name in order:
            command, folder = commands[name]
            if folder is not None:
                empty_folder(folder)
            read_through(args.archive, args.zip)
            times[name].append(timed(command))
    for folder in (ours_to, theirs_to):
        shutil.rmtree(folder, ignore_errors=True)

    goals = (("marrowvale ls", "unzip -l", 0.1),
             ("marrowvale verify", "unzip -tq", 0.3),
             ("marrowvale extract", "unzip -q", 0.5))
    print(f"Medians of {args.rounds} interleaved rounds, whole processes, warm cache:")
    print(f"{'command':<20}{'median':>10}  {'baseline':<12}{'median':>10}  {'ratio':>6}  "
          f"{'goal':>7}  met")
    failed = 0
    for ours, theirs, goal in goals:
        a, b = statistics.median(times[ours]), statistics.median(times[theirs])
        met = a / b <= goal
        failed += not met
        print(f"{ours:<20}{a:>9.3f}s  {theirs:<12}{b:>9.3f}s  {a / b:>6.2f}  <= {goal:<4}  "
              f"{'yes' if met else 'NO'}")
    print(f"{failed} goal(s) not met")


if __name__ == "__main__":
    main()
