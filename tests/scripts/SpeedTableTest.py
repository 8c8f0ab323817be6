#!/usr/bin/env python3
"""The speed table (scripts/speed) on a build folder of stand-in benchmark programs: each runs on
a fresh home, a figure is set beside its plain way with the goal judged, and a program that is
missing, fails, reports an error or hangs leaves its rows "not run" with the reason while the
others are still measured.

    SpeedTableTest.py <source root>
"""

import os
import stat
import subprocess
import sys
import tempfile

# Fails unless it runs as a newcomer: a home of its own holding nothing but the run's folders,
# no folder variables of an earlier set-up.
NEWCOMER_CHECK = """
import os, sys
home = os.environ["HOME"]
if sorted(os.listdir(home)) != ["runtime", "tmp"] or any(
        name.startswith("KAVRO_") or name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME") for name in os.environ):
    sys.exit("not a fresh home: " + home)
open(os.path.join(home, "left-behind"), "w").close()
"""


def google_benchmark(runs):
    """A program printing its own line and then Google Benchmark's JSON of the runs given."""
    return NEWCOMER_CHECK + "print('Machine: 8 cores')\nimport json\nprint(json.dumps({'benchmarks': %r}))\n" % runs


def run(name, unit="ms", **values):
    return dict(name=name, run_name=name, run_type="iteration", time_unit=unit, **values)


PROGRAMS = {
    # 20,000 and 50,000 elements: the delete's cost per element doubles at the larger size.
    "bench_frameops": google_benchmark([
        run("BM_BlockOperationsOnTheWholeDiagram/10000/iterations:1", real_time=1.0, elements=20000,
            delete_ms=100.0, delete_plain_ms=25.0, move_ms=300.0, move_plain_ms=50.0),
        run("BM_BlockOperationsOnTheWholeDiagram/25000/iterations:1", real_time=1.0, elements=50000,
            delete_ms=500.0, delete_plain_ms=125.0, move_ms=500.0, move_plain_ms=125.0)]),
    "bench_studies": NEWCOMER_CHECK + "sys.exit('Cannot install the message catalogue into /nowhere/')\n",
    "bench_lfrun": NEWCOMER_CHECK + "import time\ntime.sleep(60)\n",
    "bench_calvisk": google_benchmark([
        run("BM_MessagesAppendedAndScrolled/100000/iterations:1", error_occurred=True,
            error_message="the window did not open")]),
    # Two columns' re-sorts in microseconds: the slower against its plain way is the row.
    "bench_libraryforms": google_benchmark([
        run("BM_ResortCables/0/5000", unit="us", real_time=10000.0, plain_sql_ms=20.0, label="KeyName"),
        run("BM_ResortCables/1/5000", unit="us", real_time=30000.0, plain_sql_ms=20.0, label="Description")]),
    "bench_vostrel": NEWCOMER_CHECK + """print('''AMD EPYC, 8 hardware threads; the engine runs on one
case9241pegase.m          9241 busbars   16049 branches  loading   483.00 ms
  Newton-Raphson: converged in 7 iterations, mismatch 7.3e-12 pu
    solve    45.00 ms = matrix build 3.73 ms + analysis and factorisations 21.48 ms + rest 19.79 ms
    published: about 30 ms for the solve of a KLU Newton-Raphson on a desktop
generated 10000          10000 busbars   10560 branches  loading     1.87 ms
    solve    20.00 ms = matrix build 6.17 ms
generated 50000          50000 busbars   52910 branches  loading    12.88 ms
    solve   150.00 ms = matrix build 14.28 ms''')
""",
    # The survey's text: three-phase rows (fault 4) are the path's, the earth-fault rows not; the
    # cost per busbar grows 1.6 times from 1,000 to 10,000 busbars.
    "bench_tessik": NEWCOMER_CHECK + """print('''machine: AMD EPYC
 busbars  fault       survey s  per busbar ms  plain way s (a run each)  case read s
    1000      4          0.050         0.0500                    20.0        0.004
    1000      1          0.070         0.0700                    25.0        0.004
   10000      4          0.800         0.0800                  2000.0        0.040
   10000      1          0.900         0.0900                  2500.0        0.040''')
""",
    # Ours and the plain way are two benchmarks of one program.
    "bench_archive": google_benchmark([
        run("BM_VerifyAndRebuildElementTable/20000", real_time=400.0),
        run("BM_VerifyAndRebuildPlainVacuumInto/20000", real_time=200.0)]),
}

# Cells each row must hold, by the row's first cells.
EXPECTED = [
    ("| delete a block of the whole diagram (bench_frameops) | 20,000 elements |",
     "| 100 ms | 25 ms (plain SQLite UPDATEs) | 4.00 | ≤ 5× plain, linear | met | 1.00 |"),
    ("| delete a block of the whole diagram (bench_frameops) | 50,000 elements |",
     "| 500 ms | 125 ms (plain SQLite UPDATEs) | 4.00 | ≤ 5× plain, linear | NOT met | 2.00 |"),
    ("| move a block (bench_frameops) | 20,000 elements |", "| 6.00 | ≤ 5× plain | NOT met | 1.00 |"),
    ("| move a block (bench_frameops) | 50,000 elements |", "| 4.00 | ≤ 5× plain | met | 0.67 |"),
    ("| load-flow result labels onto the window (bench_studies) | — | not run |",
     "exit status 1: Cannot install the message catalogue into /nowhere/ |"),
    ("| load flow through the form, end to end (bench_lfrun) | — | not run |", "did not finish within 2 s |"),
    ("| table grid fill, 30 columns (bench_office) | — | not run |", "bench_office is not built |"),
    ("| table grid JSON export (bench_office) | — | not run |", "bench_office is not built |"),
    ("| calculation window, messages appended and scrolled (bench_calvisk) | — | not run |",
     "BM_MessagesAppendedAndScrolled/100000: the window did not open |"),
    ("| library key list re-sort, slowest of its columns (bench_libraryforms) | 5,000 keys |",
     "| 30 ms | 20 ms (SQLite ORDER BY) | 1.50 | ≤ 1.5× plain | met | — | column Description |"),
    ("| Newton-Raphson solve, case9241pegase (bench_vostrel) | 9,241 busbars |",
     "| 45 ms | 30 ms (published lean solver) | 1.50 | ≤ 30 ms | NOT met |"),
    ("| Newton-Raphson solve, generated network (bench_vostrel) | 50,000 busbars |",
     "| 150 ms | — | — | — | — | 1.50 |"),
    ("| IEC 60909 three-phase survey of every busbar (bench_tessik) | 1,000 busbars |",
     "| 50 ms | 20000 ms (a run of its own per busbar) | 0.00 | linear | met | 1.00 | case read 4 ms |"),
    ("| IEC 60909 three-phase survey of every busbar (bench_tessik) | 10,000 busbars |",
     "| 800 ms | 2000000 ms (a run of its own per busbar) | 0.00 | linear | NOT met | 1.60 | case read 40 ms |"),
    ("| health check: verify and rebuild the element table (bench_archive) | 20,000 elements |",
     "| 400 ms | 200 ms (integrity check + VACUUM INTO) | 2.00 | ≤ 3× plain | met |"),
    ("| open a network (bench_network) | — | not run |", "bench_network is not built |"),
]


def main(root):
    with tempfile.TemporaryDirectory() as folder:
        bin_folder = os.path.join(folder, "build", "bin")
        os.makedirs(bin_folder)
        for name, body in PROGRAMS.items():
            path = os.path.join(bin_folder, name)
            with open(path, "w") as program:
                program.write("#!%s\n%s" % (sys.executable, body))
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        # The caller's own home and folder variables are not the newcomer's.
        home = os.path.join(folder, "home")
        os.makedirs(os.path.join(home, ".config"))
        env = dict(os.environ, HOME=home, KAVRO_DATA_DIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        result = subprocess.run([sys.executable, os.path.join(root, "scripts", "speed"), "--timeout", "2",
                                 os.path.join(folder, "build")], env=env, capture_output=True, text=True, timeout=120)
        lines = result.stdout.splitlines()
        failures = []
        if result.returncode != 0:
            failures.append("exit status %d: %s" % (result.returncode, result.stderr.strip()))
        for start, cells in EXPECTED:
            row = next((line for line in lines if line.startswith(start)), None)
            if row is None or cells not in row:
                failures.append("expected %s ... %s\n  got %s" % (start, cells, row))
        if not any(line.startswith("Machine: ") and "load average" in line for line in lines):
            failures.append("no machine line")
        if os.listdir(home) != [".config"]:
            failures.append("the caller's home was written: %s" % os.listdir(home))
    for failure in failures:
        print(failure)
    if failures:
        print(result.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
