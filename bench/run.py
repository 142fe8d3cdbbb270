#!/usr/bin/env python3
"""Times qxrun's batch commands and a scripted run, each beside its I/O floor.

The floor of a command is benchfloor reading the same input files and writing as many bytes
as the command wrote (standard output and files); the floor of start-up is /bin/true. Each
pair is run in turn, REPEAT times, and the table shows the median wall-clock times, their
ratio and the peak resident memory of each. With --baseline OLD_QXRUN the same commands are
also timed with another build of the program (those that finish in reasonable time).

Usage: bench/run.py --build build/release [--baseline FILE] [--repeat N] [--quick]
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
FLOOR = None  # the benchfloor program


def run_once(argv, stdout_path=None, cwd=None):
    """Runs argv through benchfloor's launcher; gives (seconds, peak resident bytes, exit
    status, standard error)."""
    result = subprocess.run([FLOOR, "measure", stdout_path or os.devnull] + argv, cwd=cwd,
                            capture_output=True, text=True, errors="replace", check=True)
    *_, last = result.stdout.strip().splitlines()
    seconds, peak_kb, status = last.split()
    return float(seconds), int(peak_kb) * 1024, int(status), result.stderr


class Case:
    """One row: a command, what it reads, and where its output goes."""

    def __init__(self, name, argv, reads=(), stdout=True, out_dir=None, expect=(0,),
                 repeat=None, baseline=True, cwd=None, goal=None):
        self.name, self.argv, self.stdout = name, argv, stdout
        self.goal = goal  # the most times its floor that it may take, where it has one
        self.reads = None if reads is None else list(reads)
        self.out_dir, self.expect, self.repeat, self.baseline = out_dir, expect, repeat, baseline
        self.cwd = cwd


def output_sizes(case, stdout_path):
    sizes = []
    if case.stdout:
        sizes.append(("out", os.path.getsize(stdout_path)))
    if case.out_dir:
        for root, _, files in os.walk(case.out_dir):
            for f in sorted(files):
                path = os.path.join(root, f)
                sizes.append((path, os.path.getsize(path)))
    return sizes


def clear(case):
    if case.out_dir and os.path.isdir(case.out_dir):
        shutil.rmtree(case.out_dir)
    if case.out_dir:
        os.makedirs(case.out_dir)


def measure(case, qxrun, floor, work, repeat, baseline):
    stdout_path = os.path.join(work, "stdout")
    argv = [qxrun] + case.argv
    clear(case)
    seconds, peak, status, err = run_once(argv, stdout_path, case.cwd)
    if status not in case.expect:
        sys.exit(f"bench: {case.name}: exit status {status}: {err.strip()}")
    sizes = output_sizes(case, stdout_path)
    if case.reads is None:
        floor_argv = ["/bin/true"]
    else:
        floor_argv = [floor]
        for path in case.reads:
            floor_argv += ["read", path]
        for where, size in sizes:
            floor_argv += ["out", str(size)] if where == "out" else ["file", where + ".floor",
                                                                     str(size)]
    times, floor_times, base_times = [seconds], [], []
    peaks, floor_peaks = [peak], []
    for i in range(repeat):
        if i > 0:
            clear(case)
            t, p, _, _ = run_once(argv, stdout_path, case.cwd)
            times.append(t)
            peaks.append(p)
        t, p, _, _ = run_once(floor_argv, stdout_path)
        floor_times.append(t)
        floor_peaks.append(p)
        if baseline and case.baseline:
            clear(case)
            t, _, _, _ = run_once([baseline] + case.argv, stdout_path, case.cwd)
            base_times.append(t)
    return {
        "name": case.name,
        "median": statistics.median(times),
        "floor": statistics.median(floor_times),
        "peak": max(peaks),
        "floor_peak": max(floor_peaks),
        "baseline": statistics.median(base_times) if base_times else None,
        "bytes_out": sum(size for _, size in sizes),
        "sizes": dict(sizes),
        "goal": case.goal,
    }


def ms(seconds):
    return f"{seconds * 1000:.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build directory (qxrun, genregion)")
    parser.add_argument("--baseline", help="another qxrun binary to time beside this one")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="small regions only, 3 runs")
    parser.add_argument("--font", help="the screen font for render and scripted runs")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    qxrun = os.path.join(build, "qxrun")
    genregion = os.path.join(build, "genregion")
    floor = os.path.join(build, "bench", "benchfloor")
    global FLOOR
    FLOOR = floor
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = os.path.join(source, "data")
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    repeat = 3 if args.quick else args.repeat
    font = args.font or os.environ.get("QXRUN_FONT") or \
        "/usr/share/consolefonts/default8x16.psf.gz"
    have_font = os.path.exists(font)

    work = tempfile.mkdtemp(prefix="qxrun-bench-")
    try:
        # Regions: links, trucks. Trucks grow with links, so trips do too.
        sizes = [(150, 13), (10000, 866), (100000, 8665), (1000000, 86650)]
        # Beside them, for the growth with links alone and with trips alone: ten times the
        # links with the trucks of 10,000 links, and ten times the trucks on 10,000 links.
        growth = [(100000, 866), (10000, 8665)]
        if args.quick:
            sizes, growth = [(150, 13), (10000, 866)], []
        region = {}
        for links, trucks in sizes + growth:
            name = f"L{links}T{trucks}"
            subprocess.run([genregion, "--seed", "14", "--links", str(links), "--trucks",
                            str(trucks), "--name", name, "--out", work], check=True)
            key = links if (links, trucks) in sizes else (links, trucks)
            region[key] = (os.path.join(work, name + ".NET"), os.path.join(work, name + ".TRA"))

        africa = (os.path.join(data, "AFRICA.NET"), os.path.join(data, "AFRICA.TRA"))
        empty_keys = os.path.join(work, "empty.keys")
        open(empty_keys, "w").close()
        play_keys = os.path.join(work, "play.keys")
        with open(play_keys, "w") as f:
            f.write("1\nxF" + " " * 100 + "EE")
        snaps = os.path.join(work, "snaps")
        frames = os.path.join(work, "frames")
        # 20,000 trucks of one trip each on AFRICA, for the schedule's memory and exports.
        trucks_file = os.path.join(work, "TRUCKS.TRA")
        with open(trucks_file, "w") as f:
            f.write("7.30,20000,ONE TRIP EACH\n")
            f.writelines(f"{n},10,9,4\n88,0,0,0\n" for n in range(1, 20001) if n not in (88, 99))
            f.write("99,0,0,0\n")
        many_trucks = (africa[0], trucks_file)

        cases = [
            Case("start-up: --version", ["--version"], reads=None),
            # Its floor writes the three files of the final snapshot; the figures below also
            # set it beside /bin/true.
            Case("start-up: empty key script", ["--keys", empty_keys, "--snap-dir", snaps,
                                                 "--font", font],
                 reads=(), stdout=False, out_dir=snaps),
            Case("scripted run: AFRICA, 100 time points", ["--data", data, "--keys", play_keys,
                                                            "--snap-dir", snaps, "--font", font],
                 reads=africa, stdout=False, out_dir=snaps),
            Case("network AFRICA", ["network", africa[0]], reads=africa[:1]),
            Case("schedule AFRICA", ["schedule", *africa], reads=africa),
        ]
        # The import: the bundled region's GeoJSON, and a generated 100 MB OpenStreetMap file.
        africa_geojson = os.path.join(work, "africa.geojson")
        with open(africa_geojson, "w") as f:
            subprocess.run([qxrun, "network", africa[0], "--format", "geojson"], stdout=f,
                           check=True)
        imported = os.path.join(work, "imported")
        cases.append(Case("import AFRICA GeoJSON", ["import", africa_geojson, "--out",
                                                    os.path.join(imported, "A.NET")],
                          reads=(africa_geojson,), out_dir=imported, baseline=False))
        # A real region: Andorra with 30 of its places as collection points, and whole.
        fixtures = os.path.join(source, "tests", "fixtures", "osm")
        andorra = os.path.join(fixtures, "andorra.osm.pbf")
        andorra_points = os.path.join(fixtures, "andorra-points.csv")
        andorra_net = os.path.join(imported, "AP.NET")
        os.makedirs(imported, exist_ok=True)
        cases.append(Case("import --points Andorra, 30 points",
                          ["import", andorra, "--points", andorra_points, "--factory", "Encamp",
                           "--out", andorra_net], reads=(andorra, andorra_points),
                          out_dir=imported, baseline=False))
        cases.append(Case("import Andorra, every junction (--keep-short)",
                          ["import", andorra, "--keep-short", "--out",
                           os.path.join(imported, "AW.NET")], reads=(andorra,),
                          out_dir=imported, baseline=False))
        if not args.quick:
            big_pbf = os.path.join(work, "big.osm.pbf")
            subprocess.run([os.path.join(build, "genosm"), "--grid", "5500", "--every", "1000",
                            big_pbf], check=True)
            cases.append(Case("import 100 MB .osm.pbf", ["import", big_pbf, "--out",
                                                         os.path.join(imported, "B.NET")],
                              reads=(big_pbf,), out_dir=imported, baseline=False, repeat=3))
        pages = os.path.join(work, "pages")
        for links, _ in sizes:
            net, tra = region[links]
            slow = links >= 100000  # the old link search takes minutes here
            goal = 5.0 if links >= 100000 else None
            cases.append(Case(f"schedule {links} links", ["schedule", net, tra],
                              reads=(net, tra), baseline=not slow,
                              repeat=3 if slow else None, goal=goal))
            if links >= 100000:
                cases.append(Case(f"report {links} links",
                                  ["report", net, tra, "--out", os.path.join(pages, "page.html")],
                                  reads=(net, tra), out_dir=pages, baseline=False, repeat=3,
                                  goal=goal))
            cases.append(Case(f"network {links} links", ["network", net], reads=(net,),
                              repeat=3 if links >= 1000000 else None))
            cases.append(Case(f"check {links} links (network file)", ["check", net],
                              reads=(net,), expect=(0, 1),
                              repeat=3 if links >= 1000000 else None))
            if links >= 100000:
                # Both files read as every command reads them, and nothing written: what
                # reading costs the commands above.
                cases.append(Case(f"check {links} links (both files)", ["check", net, tra],
                                  reads=(net, tra), expect=(0, 1), baseline=False,
                                  repeat=3 if links >= 1000000 else None))
        if not args.quick:
            cases.append(Case("schedule 20000 one-trip trucks", ["schedule", *many_trucks],
                              reads=many_trucks, repeat=3))
            cases.append(Case("schedule 20000 one-trip trucks, GeoJSON",
                              ["schedule", *many_trucks, "--format", "geojson"],
                              reads=many_trucks, repeat=3))
        for links, trucks in growth:
            net, tra = region[(links, trucks)]
            cases.append(Case(f"schedule {links} links, {trucks} trucks", ["schedule", net, tra],
                              reads=(net, tra), baseline=False, repeat=3))
        # The measures of a plan: every truck's 100 entries walked once, written as JSON.
        for links, trucks in sizes:
            if links == 100000:
                net, tra = region[links]
                cases.append(Case(f"stats {links} links, {trucks} trucks (JSON)",
                                  ["stats", net, tra, "--format", "json"], reads=(net, tra),
                                  baseline=False, repeat=3, goal=5.0))
        if have_font:
            net, tra = region[150]
            cases.append(Case("render 150 links: 100 PNG", ["render", net, tra, "--out", frames,
                                                           "--font", font],
                              reads=(net, tra), stdout=False, out_dir=frames))
            gif = os.path.join(frames, "africa.gif")
            cases.append(Case("render AFRICA: 100 PNG + GIF", ["render", *africa, "--out", frames,
                                                              "--gif", gif, "--font", font],
                              reads=africa, stdout=False, out_dir=frames))
        if not have_font:
            cases = [c for c in cases if "key script" not in c.name and "scripted" not in c.name]

        rows = []
        for case in cases:
            row = measure(case, qxrun, floor, work, case.repeat or repeat, baseline)
            rows.append(row)
            print(f"  {row['name']}: {ms(row['median'])} ms", file=sys.stderr)

        header = ("| benchmark | qxrun ms | floor ms | ratio | goal | peak MiB | "
                  "floor peak MiB |")
        rule = "|---|---:|---:|---:|---|---:|---:|"
        if baseline:
            header += " baseline ms | vs baseline |"
            rule += "---:|---:|"
        print(header)
        print(rule)
        for row in rows:
            ratio = row['median'] / row['floor']
            goal = "-"
            if row["goal"]:
                goal = f"<= {row['goal']:g}x: {'met' if ratio <= row['goal'] else 'not met'}"
            line = (f"| {row['name']} | {ms(row['median'])} | {ms(row['floor'])} | "
                    f"{ratio:.1f}x | {goal} | {row['peak'] / MIB:.1f} | "
                    f"{row['floor_peak'] / MIB:.1f} |")
            if baseline:
                if row["baseline"]:
                    line += f" {ms(row['baseline'])} | {row['median'] / row['baseline']:.2f} |"
                else:
                    line += " - | - |"
            print(line)

        by_name = {row["name"]: row for row in rows}
        print()
        print("| figure | value |")
        print("|---|---:|")

        def figure(text, value):
            print(f"| {text} | {value} |")

        for links in (100000, 10000):
            row = by_name.get(f"schedule {links} links")
            if row:
                figure(f"`schedule` {links} links vs its I/O floor (goal: at most 5x)",
                       f"{row['median'] / row['floor']:.1f}x")
                break
        small, large = by_name.get("schedule 10000 links"), by_name.get("schedule 100000 links")
        if small and large:
            figure("`schedule` growth exponent, 10,000 to 100,000 links (trips x10)",
                   f"{math.log(large['median'] / small['median'], 10):.2f}")
        largest = by_name.get("schedule 1000000 links")
        if large and largest:
            exponent = math.log(largest["median"] / large["median"], 10)
            figure("`schedule` growth exponent, 100,000 to 1,000,000 links (trips x10; goal: at "
                   "most 1.05)", f"{exponent:.2f}: {'met' if exponent <= 1.05 else 'not met'}")
        more_links = by_name.get("schedule 100000 links, 866 trucks")
        more_trips = by_name.get("schedule 10000 links, 8665 trucks")
        if small and more_links:
            figure("`schedule` growth exponent with links alone (x10, trucks kept)",
                   f"{math.log(more_links['median'] / small['median'], 10):.2f}")
        if small and more_trips:
            figure("`schedule` growth exponent with trips alone (x10, links kept)",
                   f"{math.log(more_trips['median'] / small['median'], 10):.2f}")
        small, large = by_name.get("network 10000 links"), by_name.get("network 100000 links")
        if small and large:
            figure("`network` growth exponent, 10,000 to 100,000 links",
                   f"{math.log(large['median'] / small['median'], 10):.2f}")
        render = by_name.get("render 150 links: 100 PNG")
        if render and render["baseline"]:
            figure("`render` 100 PNG frames of 150 links vs the baseline (goal: at most 0.5)",
                   f"{render['median'] / render['baseline']:.2f}")
        africa_render = by_name.get("render AFRICA: 100 PNG + GIF")
        if africa_render and gif in africa_render["sizes"]:
            figure("GIF of AFRICA's 100 frames", f"{africa_render['sizes'][gif] / 1000:.0f} kB")
        for links in (1000000, 100000, 10000):
            row = by_name.get(f"check {links} links (network file)")
            if row:
                size = os.path.getsize(region[links][0])
                figure(f"`check` on a {links}-link network (goal: at least 300 MB/s)",
                       f"{size / 1e6 / row['median']:.0f} MB/s")
                figure(f"peak memory, `check` of the {links}-link network",
                       f"{row['peak'] / MIB:.0f} MiB")
            row = by_name.get(f"check {links} links (both files)")
            if row:
                size = sum(os.path.getsize(path) for path in region[links])
                figure(f"`check` of a {links}-link region, both files",
                       f"{size / 1e6 / row['median']:.0f} MB/s")
                row = by_name.get(f"network {links} links")
                figure(f"peak memory, `network` of the {links}-link network",
                       f"{row['peak'] / MIB:.0f} MiB")
                break
        for name in ("schedule 20000 one-trip trucks", "schedule 20000 one-trip trucks, GeoJSON"):
            row = by_name.get(name)
            if row:
                limit = 64 * MIB + 16 * sum(os.path.getsize(path) for path in many_trucks)
                figure(f"peak memory, {name} (limit: 64 MiB + 16 B an input byte)",
                       f"{row['peak'] / MIB:.0f} of {limit / MIB:.0f} MiB")
        andorra_row = by_name.get("import --points Andorra, 30 points")
        if andorra_row:
            limit = 64 * MIB + 16 * os.path.getsize(andorra)
            figure("peak memory, `import --points` of Andorra (limit: 64 MiB + 16 B a byte)",
                   f"{andorra_row['peak'] / MIB:.0f} of {limit / MIB:.0f} MiB")
        true_row = by_name.get("start-up: --version")
        for name in ("start-up: --version", "start-up: empty key script"):
            row = by_name.get(name)
            if row and true_row:
                figure(f"{name} vs /bin/true", f"{row['median'] / true_row['floor']:.1f}x")
        # The km of ten of Andorra's links against the roads (bench/road_distance.py).
        if shutil.which("osmium"):
            subprocess.run([qxrun, "import", andorra, "--points", andorra_points, "--factory",
                            "Encamp", "--out", andorra_net], capture_output=True, check=True)
            network_json = os.path.join(work, "andorra.json")
            with open(network_json, "w") as f:
                subprocess.run([qxrun, "network", andorra_net], stdout=f, check=True)
            print()
            subprocess.run([sys.executable, os.path.join(source, "bench", "road_distance.py"),
                            "--network", network_json, "--points", andorra_points, "--osm",
                            andorra, "--links", "10"], check=False)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
