#!/usr/bin/python3
"""Rise and set times of zenplan's SGP4 schedule against Skyfield's.

Runs `zenplan --batch --model sgp4 --format csv` over a week on the sample
data and on deep-space, geostationary and slow sets made here (navigation
orbits of 12 h and 14 h, a Molniya, a transfer orbit, a 24-hour Tundra
orbit, two geostationary sets, a drifting one, an orbit of 0.17 revolutions
a day), finds the same crossings with Skyfield's find_events, and prints
the differences of rise and set. Skyfield is used as a library only: its
event times are refined here by bisection on its own altitudes to a
millisecond. Every pass found: Skyfield's altitude every 5 minutes of the
window, wherever it is above the minimum elevation, must lie in a listed
pass. None made up: every listed rise and set must be one of Skyfield's
crossings, and an end written as the window's (note UP) must have the
satellite above the horizon there. Exit status 1 when a matched rise or set
differs by more than the tolerance (1 s, the search's root tolerance), or
when a pass is missing or made up.

Needs Debian's python3-skyfield (scripts/setup.sh with ZEN_WANT_COMPARE=1).

  scripts/compare-skyfield.py [--zenplan PATH] [--start 2026-12-21T00:00]
                              [--days 7] [--tolerance 1.0] [--own-ut1]
"""
import argparse
import csv
import datetime as dt
import io
import os
import statistics
import subprocess
import sys
import tempfile

from skyfield.api import EarthSatellite, load, wgs84

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
MIN_ELEVATION = 10.0  # zenplan's default: a pass is listed when its maximum is above it


def checksum(line):
    total = sum(int(c) if c.isdigit() else (1 if c == '-' else 0) for c in line[:68])
    return line[:68] + str(total % 10)


def element_lines(number, epoch_day, inclination, node, eccentricity, perigee, anomaly, revs, bstar="00000-0"):
    line1 = "1 %05dU 26900A   26%012.8f  .00000000  00000-0  %s 0  999" % (number, epoch_day, bstar)
    line2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f  100" % (
        number, inclination, node, round(eccentricity * 1e7), perigee, anomaly, revs)
    return checksum(line1.ljust(68)), checksum(line2.ljust(68))


# Deep-space sets of today's kinds, epoch 20 December 2026 12h.
DEEP_SETS = [
    ("NAV 12H", element_lines(90001, 354.5, 55.0, 100.0, 0.0050, 30.0, 200.0, 2.00563)),
    ("NAV 14H", element_lines(90002, 354.5, 56.0, 220.0, 0.0003, 10.0, 90.0, 1.70475)),
    ("MOLNIYA", element_lines(90003, 354.5, 63.4, 45.0, 0.7200, 270.0, 10.0, 2.00600)),
    ("TRANSFER", element_lines(90004, 354.5, 27.0, 60.0, 0.7300, 180.0, 0.0, 2.27000, "10000-3")),
    ("TUNDRA", element_lines(90005, 354.5, 63.4, 30.0, 0.2700, 270.0, 200.0, 1.00270)),
    ("GEO WEST", element_lines(90006, 354.5, 0.05, 0.0, 0.0002, 0.0, 100.0, 1.00273)),
    ("GEO EAST", element_lines(90007, 354.5, 0.05, 0.0, 0.0002, 0.0, 250.0, 1.00273)),
    ("DRIFTING", element_lines(90008, 354.5, 4.0, 0.0, 0.0020, 0.0, 30.0, 0.92000)),
    ("SLOW", element_lines(90009, 354.5, 30.0, 45.0, 0.1200, 90.0, 0.0, 0.17000)),
]


def read_sites(path):
    """Observer-database lines: name 1-20, latitude 24-33, longitude 35-45, height 47-50."""
    sites = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line[:50].strip():
                continue
            lat = line[23:33].split()
            lon = line[34:45].split()
            latitude = int(lat[0]) + int(lat[1]) / 60 + int(lat[2]) / 3600
            longitude = int(lon[0]) + int(lon[1]) / 60 + int(lon[2]) / 3600
            if lat[3] == "S":
                latitude = -latitude
            if lon[3] == "W":
                longitude = -longitude
            height = int(line[46:50] or 0)
            sites[line[:20].strip()] = wgs84.latlon(latitude, longitude, elevation_m=height)
    return sites


def read_sets(paths):
    sets = {}
    for path in paths:
        with open(path, encoding="latin-1") as f:
            lines = [l.rstrip("\r\n") for l in f]
        for k in range(0, len(lines) - 2, 3):
            if lines[k + 1].startswith("1 ") and lines[k + 2].startswith("2 "):
                sets[lines[k + 1][2:7].strip().lstrip("0")] = (lines[k].strip(), lines[k + 1], lines[k + 2])
    return sets


def iso(text):
    return dt.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=dt.timezone.utc)


def refine(altitude, ts, when, rising, reaches=(10, 60, 300, 900)):
    """The crossing near `when` found afresh by bisection on Skyfield's
    altitudes, to a millisecond (None when there is none). find_events over
    a long span can be some seconds off, so the bracket is widened until the
    altitude changes sign."""
    for reach in reaches:
        a, b = when - dt.timedelta(seconds=reach), when + dt.timedelta(seconds=reach)
        if (altitude(ts.from_datetime(a)) > 0.0) != rising and (altitude(ts.from_datetime(b)) > 0.0) == rising:
            break
    else:
        return None
    while (b - a).total_seconds() > 0.001:
        m = a + (b - a) / 2
        if (altitude(ts.from_datetime(m)) > 0.0) == rising:
            b = m
        else:
            a = m
    return a + (b - a) / 2


def skyfield_events(sat, site, ts, start, stop):
    """Rises and sets (refined) from a day before the window to a day after
    it, as far as the search looks for true ends."""
    relative = sat - site

    def altitude(t):
        return relative.at(t).altaz()[0].degrees

    t0 = ts.from_datetime(start - dt.timedelta(days=1))
    t1 = ts.from_datetime(stop + dt.timedelta(days=1))
    times, events = sat.find_events(site, t0, t1, altitude_degrees=0.0)
    rises, sets = [], []
    for t, event in zip(times, events):
        when = t.utc_datetime()
        if event == 0:
            rises.append(refine(altitude, ts, when, True) or when)
        elif event == 2:
            sets.append(refine(altitude, ts, when, False) or when)
    return rises, sets, altitude


def run_zenplan(binary, model, sites_file, element_files, start, stop):
    command = [binary, "--batch", "--model", model, "--format", "csv", "--sites", sites_file,
               "--start", start.strftime("%Y-%m-%dT%H:%M"), "--stop", stop.strftime("%Y-%m-%dT%H:%M")]
    for path in element_files:
        command += ["--elements", path]
    run = subprocess.run(command, capture_output=True, text=True, check=True)
    passes = {}
    for row in csv.DictReader(io.StringIO(run.stdout)):
        passes.setdefault((row["site"], row["catalogue"].lstrip("0")), []).append(row)
    return passes, run.stderr


def covers(rows, moment):
    return any(iso(r["rise_time"]) <= moment <= iso(r["set_time"]) for r in rows)


def high_moments(altitude, ts, start, stop, minimum):
    """Times of the window, 5 minutes apart, at which Skyfield has the
    satellite above the minimum elevation (with 0.05 degree to spare)."""
    count = int((stop - start).total_seconds() // 300) + 1
    moments = [start + dt.timedelta(seconds=300 * k) for k in range(count)]
    heights = altitude(ts.from_datetimes(moments))
    return [m for m, h in zip(moments, heights) if h > minimum + 0.05]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zenplan", default=os.path.join(SOURCE, "build", "zenplan"))
    parser.add_argument("--start", default="2026-12-21T00:00")
    parser.add_argument("--days", type=float, default=7.0)
    parser.add_argument("--tolerance", type=float, default=1.0, help="seconds")
    parser.add_argument("--own-ut1", action="store_true", help="Skyfield's own UT1 - UTC instead of 0")
    args = parser.parse_args()

    start = dt.datetime.fromisoformat(args.start).replace(tzinfo=dt.timezone.utc)
    stop = start + dt.timedelta(days=args.days)
    sample = os.path.join(SOURCE, "sample")
    sites_file = os.path.join(sample, "SITES.OBS")
    with tempfile.TemporaryDirectory() as work:
        deep = os.path.join(work, "DEEP.TLE")
        with open(deep, "w", newline="") as f:
            for name, (l1, l2) in DEEP_SETS:
                f.write("%s\r\n%s\r\n%s\r\n" % (name, l1, l2))
        element_files = [os.path.join(sample, n) for n in ("LOW.TLE", "HIGH.TLE", "SUNSYNC.TLE")] + [deep]
        ours, errors = run_zenplan(args.zenplan, "sgp4", sites_file, element_files, start, stop)
        sets = read_sets(element_files)
    sites = read_sites(sites_file)
    if errors:
        sys.stderr.write(errors)

    # The schedule turns the Earth by UTC, as element sets are meant to be
    # used: Skyfield is given the same (delta T = TT - UTC, so UT1 = UTC)
    # unless asked for its own UT1.
    ts = load.timescale(builtin=True) if args.own_ut1 else load.timescale(delta_t=32.184 + 37.0)
    differences = {"sample": [], "deep space": []}  # |zenplan - Skyfield| of each crossing, s
    worst = []
    window_ends = 0         # ends written as the window's start or stop (UP)
    unmatched = []          # a crossing of zenplan with none of Skyfield's near it: made up
    missing = []            # Skyfield above the minimum elevation outside every listed pass
    listed = 0
    for site_name, site in sites.items():
        for number, (name, l1, l2) in sets.items():
            sat = EarthSatellite(l1, l2, name, ts)
            rises, sets_, altitude = skyfield_events(sat, site, ts, start, stop)
            group = "deep space" if number.startswith("900") else "sample"
            rows = ours.get((site_name, number), [])
            listed += len(rows)
            for row in rows:
                for kind, crossings, end in (("rise", rises, start), ("set", sets_, stop)):
                    mine = iso(row[kind + "_time"])
                    if row["note"].strip() == "UP" and mine == end:
                        window_ends += 1
                        if altitude(ts.from_datetime(mine)) <= 0.0:
                            unmatched.append("%s %s %s %s: not up" % (site_name, name, kind, row[kind + "_time"]))
                        continue
                    nearest = min(crossings, key=lambda c: abs((c - mine).total_seconds()), default=None)
                    if nearest is None or abs((nearest - mine).total_seconds()) > 600:
                        # A crossing find_events stepped over: Skyfield's own
                        # altitude changes sign beside it.
                        nearest = refine(altitude, ts, mine, kind == "rise", (10,))
                    if nearest is None:
                        unmatched.append("%s %s %s %s" % (site_name, name, kind, row[kind + "_time"]))
                        continue
                    d = (mine - nearest).total_seconds()
                    differences[group].append(abs(d))
                    worst.append((abs(d), site_name, name, kind, row[kind + "_time"], d))
            for moment in high_moments(altitude, ts, start, stop, MIN_ELEVATION):
                if not covers(rows, moment):
                    missing.append("%s %s %s" % (site_name, name, moment.isoformat()))

    def figures(values):
        if not values:
            return "none"
        return "%d crossings, median %.3f s, max %.3f s" % (len(values), statistics.median(values), max(values))

    print("passes listed: %d" % listed)
    for group, values in differences.items():
        print("%-10s rise and set: %s" % (group, figures(values)))
    print("ends written as the window's (UP), the satellite up there: %d" % window_ends)
    print("made up (a crossing of zenplan with none of Skyfield's within 10 min): %d" % len(unmatched))
    for line in unmatched:
        print("  " + line)
    print("missing (Skyfield above the minimum elevation outside every listed pass): %d" % len(missing))
    for line in missing[:20]:
        print("  " + line)
    worst.sort(reverse=True)
    for w in worst[:5]:
        print("largest: %.3f s  %s %s %s %s (%+.3f s)" % w)
    failed = unmatched or missing or (worst and worst[0][0] > args.tolerance)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
