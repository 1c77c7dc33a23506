# SPDX-License-Identifier: MIT
"""The Python package's figures against its goals, in CPU time (user + system), medians of
several rounds. Run by scripts/bench_python.sh, which builds what it needs:

  python_goals.py --archive A --read-every-file PROGRAM --tool MARROWVALE [--rounds N]

with the package importable (PYTHONPATH=BUILD/python) and this interpreter the one it was built
for. The figures:

- reading every file in a Python loop (`for e in archive: archive.read(e.id)`) against the same
  loop in C++ over the library (read_every_file): goal 1.3x at most;
- the same files read by a pool of 2 threads (each a contiguous half) against one thread: goal
  1.1x the CPU at most;
- `list(archive)` in a whole process against the tool's `ls` in a whole process: goal 1.5x;
- `import marrowvale` and `open()` in a process that is running already: goal 60 ms.
"""

from __future__ import annotations

import argparse
import os
import resource
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from typing import Callable, Iterable, List

import marrowvale


def cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def cpu_of(action: Callable[[], object]) -> float:
    before = cpu()
    action()
    return cpu() - before


def median_of(rounds: int, measure: Callable[[], float]) -> float:
    return statistics.median(measure() for _ in range(rounds))


def process_cpu(command: List[str]) -> float:
    """CPU of one whole child process, output discarded."""
    with open(os.devnull, "wb") as nothing:
        child = subprocess.Popen(command, stdout=nothing)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"{command} failed with status {child.returncode}")
    return usage.ru_utime + usage.ru_stime


def read_all(archive: marrowvale.Archive, entries: Iterable[marrowvale.Entry]) -> None:
    for e in entries:
        archive.read(e.id)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--archive", required=True)
    parser.add_argument("--read-every-file", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    rounds = args.rounds
    figures = []

    def figure(name: str, value: float, unit: str, goal: str, within: bool) -> None:
        figures.append((name, f"{value:.3f} {unit}", goal, "yes" if within else "NO"))

    # The C++ loop prints one line per round: "cpu S wall S files N bytes N".
    output = subprocess.run([args.read_every_file, args.archive, str(rounds)], check=True,
                            capture_output=True, text=True).stdout
    cpp = statistics.median(float(line.split()[1]) for line in output.splitlines())

    with marrowvale.open(args.archive) as archive:
        entries = list(archive)
        python = median_of(rounds, lambda: cpu_of(lambda: read_all(archive, archive)))
        halves = [entries[: len(entries) // 2], entries[len(entries) // 2:]]

        def two_threads() -> None:
            with ThreadPoolExecutor(2) as pool:
                list(pool.map(lambda half: read_all(archive, half), halves))

        threaded = median_of(rounds, lambda: cpu_of(two_threads))
    figure("read every file, C++ loop", cpp, "s", "baseline", True)
    figure("read every file, Python loop", python, "s", "", True)
    figure("  Python / C++", python / cpp, "x", "<= 1.3", python / cpp <= 1.3)
    figure("read every file, 2 threads", threaded, "s", "", True)
    figure("  2 threads / 1 thread", threaded / python, "x", "<= 1.1", threaded / python <= 1.1)

    list_command = [sys.executable, "-c",
                    "import sys, marrowvale; list(marrowvale.open(sys.argv[1]))", args.archive]
    ls_command = [args.tool, "-a", args.archive, "ls"]
    listing = median_of(rounds, lambda: process_cpu(list_command))
    ls = median_of(rounds, lambda: process_cpu(ls_command))
    figure("list(archive), whole process", listing * 1000, "ms", "", True)
    figure("marrowvale ls, whole process", ls * 1000, "ms", "baseline", True)
    figure("  list(archive) / ls", listing / ls, "x", "<= 1.5", listing / ls <= 1.5)

    opening = [sys.executable, "-c",
               "import resource, sys\n"
               "def cpu():\n"
               "    u = resource.getrusage(resource.RUSAGE_SELF)\n"
               "    return u.ru_utime + u.ru_stime\n"
               "before = cpu()\n"
               "import marrowvale\n"
               "marrowvale.open(sys.argv[1])\n"
               "print(cpu() - before)\n", args.archive]
    import_open = median_of(rounds, lambda: float(
        subprocess.run(opening, check=True, capture_output=True, text=True).stdout))
    figure("import marrowvale + open, in process", import_open * 1000, "ms", "<= 60",
           import_open <= 0.060)

    width = max(len(name) for name, *_ in figures)
    print(f"{'figure':<{width}}  {'CPU':>12}  {'goal':>8}  within")
    for name, value, goal, within in figures:
        print(f"{name:<{width}}  {value:>12}  {goal:>8}  {within if goal else ''}")


if __name__ == "__main__":
    main()
