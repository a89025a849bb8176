#!/usr/bin/env python3
"""The program benchmark: the whole program as a user's scripts meet it, against bare yardsticks measured
side by side in the same run, on a display and in a Wine prefix of its own. Prints a table; never run by the
test command.

    python3 tools/e2e/program_bench.py build/win/bin [--runs N]

Rows:
  --api create, cold / warm     nothing running (the command starts the program) / the program running
  --api create from cold again  median / slowest of further cold starts after the tray's exit
  --api status warm / bare echo one Deskjotter.exe --api status process / one bench-helper.exe round trip
                                process on a bare named-pipe echo (same process start under Wine)
  --api list, 1,000 notes / bare read   --api list --limit 1000 / bench-helper.exe reading the same files
  working set, 100 note windows + manager   resident memory of the program (and of its browser)
  first manager frame / bare Chromium   program start to the first painted page in the manager window /
                                        a bare headless Chromium with the web view layer's switches,
                                        driven over the DevTools pipe, showing the same page file
                                        (tools/host_bench, run first in the same machine; warm medians)
Medians of N runs (default 15), measured in alternation so that the machine's load hits both sides alike.
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from harness import EngineHostTarget, Machine, ProgramTarget, check, wait_for  # noqa: E402


def timed(fn):
    start = time.monotonic()
    result = fn()
    return time.monotonic() - start, result


def median_ms(values):
    return statistics.median(values) * 1000.0


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def host_bench_medians(text):
    """{row label start: warm median ms} from the host benchmark's lines ("... median  1234 ...")."""
    medians = {}
    for line in text.splitlines():
        if "median" in line:
            label = line.split(":")[0].strip() + ":" + line.split(":")[1].split("cold")[0].strip()
            medians[label] = float(line.split("median")[1].split()[0])
    return medians


def first_frame_row(machine, bin_dir, rounds):
    exe = os.path.join(os.path.dirname(os.path.abspath(bin_dir)), "tools", "host_bench", "host_bench.exe")
    if not os.path.exists(exe):
        return None
    bare_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bare_chromium.py")
    done = subprocess.run([machine.wine, exe, str(rounds), bare_script], env=machine.env, capture_output=True,
                          timeout=900)
    medians = host_bench_medians(done.stdout.decode("utf-8", "replace"))
    program = medians.get("Deskjotter:process start -> painted frame")
    bare = medians.get("bare Chromium over the DevTools pipe:start -> frame")
    if program is None or bare is None or program < 0 or bare < 0:
        print(done.stdout.decode("utf-8", "replace"), file=sys.stderr)
        return None
    return ("first painted manager frame after start / bare Chromium over the pipe (ms, warm median; ratio %.2f)"
            % (program / bare), "%.0f" % program, "%.0f" % bare)


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 15
    target_name = os.environ.get("DJ_E2E_TARGET", "program")
    rows = []
    with Machine(bin_dir, "bench") as machine:
        target = ProgramTarget() if target_name == "program" else EngineHostTarget()

        # First painted manager frame after start beside a bare Chromium showing the same page: the host
        # benchmark (a renamed copy of the program, so it shares nothing with the runs below), first.
        frame = first_frame_row(machine, bin_dir, max(5, runs // 3))
        if frame:
            rows.append(frame)

        # Cold and warm --api create.
        if target_name == "program":
            cold, (code, out, err) = timed(lambda: machine.api("create", "--body", "cold", timeout=120))
            check(code == 0, "cold create failed: %d %r %r" % (code, out, err))
            handle = None
        else:
            handle = target.start(machine)
            cold = None
        # More cold starts: the program ended by the tray's exit, then the command starts it again (its
        # notes now exist, so the manager stays hidden, as on any start after the first).
        recold = []
        if target_name == "program":
            for _ in range(max(3, runs // 3)):
                machine.exit_program()
                t, (code, out, err) = timed(lambda: machine.api("create", "--body", "cold again", timeout=120))
                check(code == 0, "cold create failed: %d %r %r" % (code, out, err))
                recold.append(t)
            rows.append(("--api create from cold: median of %d restarts / slowest (ms)" % len(recold),
                         "%.0f" % median_ms(recold), "%.0f" % (max(recold) * 1000)))
        warm = []
        for _ in range(runs):
            t, (code, out, err) = timed(lambda: machine.api("create", "--body", "warm"))
            check(code == 0, "warm create failed")
            warm.append(t)
        rows.append(("--api create: cold / warm (ms)",
                     "%.0f" % (cold * 1000) if cold is not None else "n/a (engine-host)", "%.0f" % median_ms(warm)))

        # --api status warm against a bare pipe echo of the same answer size.
        _, out, _ = machine.api("status")
        echo = machine.start("bench-helper.exe", "serve", "DjBenchEcho", str(len(out) - 2), stdin=False)
        wait_for(lambda: machine.run("bench-helper.exe", "call", "DjBenchEcho", "64")[0] == 0, 30)
        api_times, echo_times = [], []
        for _ in range(runs):
            api_times.append(timed(lambda: machine.api("status"))[0])
            echo_times.append(timed(lambda: machine.run("bench-helper.exe", "call", "DjBenchEcho", "64"))[0])
        rows.append(("--api status warm / bare pipe echo process (ms)", "%.0f" % median_ms(api_times),
                     "%.0f" % median_ms(echo_times)))

        # Working set with 100 note windows and the manager open: notes made through the API (each opens its
        # window), ten creates per load-client run.
        count = int(machine.api_ok("status").split('"noteCount":')[1].split(",")[0].split("}")[0])
        while count < 100:
            machine.run("api-load-client.exe", "1", "30", timeout=300)
            count = int(machine.api_ok("status").split('"noteCount":')[1].split(",")[0].split("}")[0])
        time.sleep(2)
        program = sum(rss_kib(p) for p in machine.pids_of(target.exe))
        browser = sum(rss_kib(p) for p in machine.browser_pids())
        rows.append(("resident memory with %d note windows + manager (MiB): program / its browser" % count,
                     "%.1f" % (program / 1024.0), "%.1f" % (browser / 1024.0)))

        # --api list with 1,000 notes against a bare read of the same files. The rest are written as files
        # (the store keeps no cache, every listing reads the folder), so no more windows open.
        template = open(machine.note_files()[sorted(machine.note_files())[-1]], "rb").read()
        head, body = template.split(b"\r\n---\r\n", 1)
        for n in range(count, 1000):
            note_id = "29991231235959-%03d" % (n % 1000) if n < 1000 else str(n)
            lines = [l if not l.startswith(b"id=") else b"id=" + note_id.encode() for l in head.split(b"\r\n")]
            with open(os.path.join(machine.notes, note_id + ".note"), "wb") as f:
                f.write(b"\r\n".join(lines) + b"\r\n---\r\nbench note %d" % n)
        listed = machine.api_ok("list", "--limit", "2000", timeout=120)
        check('"count":1000' in listed, "the listing does not hold 1,000 notes")
        list_times, read_times = [], []
        for _ in range(max(5, runs // 3)):
            list_times.append(timed(lambda: machine.api("list", "--limit", "1000", timeout=120))[0])
            read_times.append(timed(lambda: machine.run("bench-helper.exe", "read", "notes", timeout=120))[0])
        rows.append(("--api list, 1,000 notes / bare read of the files (ms)", "%.0f" % median_ms(list_times),
                     "%.0f" % median_ms(read_times)))
        if handle is not None:
            target.stop(machine, handle)

    width = max(len(r[0]) for r in rows)
    print("target: %s, %d runs per median" % (target_name, runs))
    for label, left, right in rows:
        print("%s  %8s  %8s" % (label.ljust(width), left, right))


if __name__ == "__main__":
    main()
