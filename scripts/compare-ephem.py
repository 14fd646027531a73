#!/usr/bin/python3
"""Compares zenplan's visibility of each pass with PyEphem's.

Runs `zenplan --batch --format csv` over the sample sites and element sets,
then asks PyEphem (Debian python3-ephem, used as it comes) about the same
satellites at the same moments: its `eclipsed` flag at rise, closest
approach and set, the Sun's altitude at closest approach, and the visible
span found by stepping each pass second by second (lit, the Sun below
the twilight limit, and the satellite at the minimum elevation or higher). Prints the share of passes whose visible verdict
agrees and the largest difference of a span boundary in seconds.

PyEphem propagates with SGP4, zenplan by default with SGP, and its shadow
and Sun are its own: boundaries seconds apart are expected. zenplan counts
a satellite in the penumbra as lit; PyEphem's flag turns earlier, so where a
pass ends in the shadow its span ends up to a penumbra crossing sooner (some
20 s for the higher orbits).

  scripts/compare-ephem.py [--zenplan PATH] [--start ISO] [--stop ISO] [--twilight DEG]
"""
import argparse
import csv
import io
import math
import os
import subprocess
import sys
from datetime import datetime, timedelta, timezone

try:
    import ephem
except ImportError:
    sys.exit("compare-ephem: PyEphem is missing (ZEN_WANT_COMPARE=1 scripts/setup.sh installs python3-ephem)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "sample")
ELEMENT_FILES = ["LOW.TLE", "SUNSYNC.TLE", "HIGH.TLE"]


def iso_time(text):
    return datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=timezone.utc)


def site_angle(text, negative_letter):
    # "51 28 40 N": degrees, minutes, seconds, hemisphere.
    parts = text.split()
    value = float(parts[0]) + float(parts[1]) / 60.0 + float(parts[2]) / 3600.0
    return -value if parts[3].upper() == negative_letter else value


def read_sites(path):
    sites = {}
    with open(path, "rb") as f:
        for raw in f.read().decode("cp437").splitlines():
            if len(raw.strip()) == 0:
                continue
            name = raw[0:20].rstrip()
            sites[name] = (site_angle(raw[23:33], "S"), site_angle(raw[34:45], "W"), float(raw[46:50]))
    return sites


def with_checksum(line):
    # PyEphem refuses a line whose checksum fails; zenplan uses it as read.
    # The same numbers with the digit mended.
    total = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(total % 10)


def read_element_sets(paths):
    sets = {}
    for path in paths:
        with open(path, "rb") as f:
            lines = [line.rstrip() for line in f.read().decode("cp437").splitlines()]
        for i in range(0, len(lines) - 2, 3):
            name, line1, line2 = lines[i].strip(), lines[i + 1], lines[i + 2]
            if line1.startswith("1 ") and line2.startswith("2 "):
                sets[line1[2:7].strip()] = (name, with_checksum(line1), with_checksum(line2))
    return sets


def observer(site):
    lat, lon, height = site
    o = ephem.Observer()
    o.lat = str(lat)
    o.lon = str(lon)
    o.elevation = height
    o.pressure = 0  # no refraction, as zenplan's geometric elevations
    return o


class Sky:
    """PyEphem's view of one satellite from one site."""

    def __init__(self, site, element_set):
        self.observer = observer(site)
        self.satellite = ephem.readtle(*element_set)
        self.sun = ephem.Sun()

    def at(self, when):
        self.observer.date = ephem.Date(when.replace(tzinfo=None))
        self.satellite.compute(self.observer)
        self.sun.compute(self.observer)
        return (not self.satellite.eclipsed), math.degrees(self.sun.alt), math.degrees(self.satellite.alt)


def ephem_span(sky, rise, set_, limit, minimum_elevation=10.0):
    """First and last whole second from rise to set that PyEphem sees as visible
    (lit, the Sun below the limit, the satellite at the minimum elevation or higher)."""
    first = last = None
    seconds = int((set_ - rise).total_seconds())
    for k in range(seconds + 1):
        when = rise + timedelta(seconds=k)
        lit, sun, altitude = sky.at(when)
        if lit and sun < limit and altitude >= minimum_elevation:
            if first is None:
                first = when
            last = when
    return first, last


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zenplan", default=os.path.join(ROOT, "build", "zenplan"))
    parser.add_argument("--start", default="2026-12-21T00:00")
    parser.add_argument("--stop", default="2026-12-23T00:00")
    parser.add_argument("--twilight", type=float, default=-6.0)
    args = parser.parse_args()

    element_paths = [os.path.join(SAMPLE, name) for name in ELEMENT_FILES]
    command = [args.zenplan, "--batch", "--format", "csv", "--sites", os.path.join(SAMPLE, "SITES.OBS"),
               "--start", args.start, "--stop", args.stop, "--twilight", str(args.twilight)]
    for path in element_paths:
        command += ["--elements", path]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("compare-ephem: zenplan failed (%d): %s" % (run.returncode, run.stderr.strip()))

    sites = read_sites(os.path.join(SAMPLE, "SITES.OBS"))
    sets = read_element_sets(element_paths)
    rows = list(csv.DictReader(io.StringIO(run.stdout, newline="")))

    passes = verdicts = 0
    flag_checks = flag_agree = 0
    largest_sun = 0.0
    boundaries = []  # (difference s, which, row)
    disagreements = []
    for row in rows:
        sky = Sky(sites[row["site"]], sets[row["catalogue"]])
        rise, closest, set_ = iso_time(row["rise_time"]), iso_time(row["closest_time"]), iso_time(row["set_time"])
        passes += 1
        for field, when in (("rise_lit", rise), ("closest_lit", closest), ("set_lit", set_)):
            lit, _, _ = sky.at(when)
            flag_checks += 1
            flag_agree += (row[field] == "1") == lit
        _, sun, _ = sky.at(closest)
        largest_sun = max(largest_sun, abs(sun - float(row["sun_elevation"])))

        first, last = ephem_span(sky, rise, set_, args.twilight)
        ours = row["visible_start"] != ""
        theirs = first is not None
        if ours == theirs:
            verdicts += 1
        else:
            disagreements.append(row)
        if ours and theirs:
            # PyEphem's span is sampled on whole seconds from the rise.
            start, end = iso_time(row["visible_start"]), iso_time(row["visible_end"])
            boundaries.append((abs((start - first).total_seconds()), "start", row))
            boundaries.append((abs((end - last).total_seconds()), "end", row))

    print("passes compared:            %d (%s to %s, twilight %g)" % (passes, args.start, args.stop, args.twilight))
    if passes == 0:
        return
    print("visible verdict agrees:     %d of %d (%.1f%%)" % (verdicts, passes, 100.0 * verdicts / passes))
    print("lit flags agree:            %d of %d (%.1f%%)" % (flag_agree, flag_checks, 100.0 * flag_agree / flag_checks))
    print("largest Sun elevation diff: %.3f degrees" % largest_sun)
    if boundaries:
        boundaries.sort(key=lambda b: -b[0])
        print("largest span boundary diff: %.1f s" % boundaries[0][0])
        within = sum(1 for b in boundaries if b[0] <= 5.0)
        print("span boundaries within 5 s: %d of %d" % (within, len(boundaries)))
        for difference, which, row in boundaries[:5]:
            print("  %6.1f s  %-5s %s %s over %s" % (difference, which, row["name"], row["rise_time"], row["site"]))
    for row in disagreements:
        print("  verdict differs: %s %s over %s (ours %s to %s)" % (
            row["name"], row["rise_time"], row["site"], row["visible_start"] or "-", row["visible_end"] or "-"))


if __name__ == "__main__":
    main()
