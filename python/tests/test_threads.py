# SPDX-License-Identifier: MIT
"""One archive read from many threads at once, and closed while they read."""

from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor

import marrowvale


def test_threads_reading_at_once_read_what_one_thread_reads(sample):
    with marrowvale.open(sample) as archive:
        entries = list(archive)
        expected = {entry.id: archive.read(entry) for entry in entries}

        def read_all(start: int) -> dict:
            # Each thread in its own order, so that they meet on different files.
            order = entries[start:] + entries[:start]
            got = {entry.id: archive.read(entry.id) for entry in order}
            buffer = bytearray(max(len(data) for data in expected.values()))
            for entry in order[:200]:
                length = archive.read_into(entry, buffer)
                assert buffer[:length] == expected[entry.id]
            return got

        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(read_all, range(0, len(entries), len(entries) // 4)))
        assert all(result == expected for result in results)
        tables = [entry for entry in entries if entry.type == 0x09][:8]
        with ThreadPoolExecutor(4) as pool:
            assert list(pool.map(archive.motion_table, tables)) == \
                [archive.motion_table(entry) for entry in tables]


def test_closing_while_threads_read_lets_their_reads_finish(sample):
    archive = marrowvale.open(sample)
    entries = list(archive)
    expected = {entry.id: archive.read(entry) for entry in entries}
    # Each thread has read once before the archive is closed: a read of a small file keeps the
    # GIL, so without this a thread may not be scheduled at all before the close.
    reading = threading.Barrier(5)
    outcomes = []

    def read_until_closed() -> None:
        reads = 0
        try:
            while True:
                entry = entries[reads % len(entries)]
                assert archive.read(entry.id) == expected[entry.id]
                reads += 1
                if reads == 1:
                    reading.wait()
        except ValueError as error:
            outcomes.append((str(error), reads))

    threads = [threading.Thread(target=read_until_closed) for _ in range(4)]
    for thread in threads:
        thread.start()
    reading.wait()
    archive.verify()  # reads the whole archive while the threads read too
    archive.close()
    for thread in threads:
        thread.join()
    assert [message for message, _ in outcomes] == ["I/O operation on closed archive"] * 4
    assert all(reads > 0 for _, reads in outcomes)
