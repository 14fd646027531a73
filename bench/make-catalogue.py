#!/usr/bin/env python3
"""Element and site files for the whole-run benchmarks.

make-catalogue.py SETS SITES DIR writes DIR/CAT<SETS>.TLE, a deterministic
catalogue of today's mix (the generator and the proportions of the
catalogue benchmark in bench/ScheduleBench.cpp: 4 in 10 low orbits, 3
sun-synchronous, 1 navigation, 1 geostationary, 1 Molniya or transfer
orbit), and DIR/SITES<SITES>.OBS, that many sites spread over the
latitudes and longitudes.
"""
import os
import sys


def checksum(line):
    total = 0
    for c in line[:68]:
        if c.isdigit():
            total += ord(c) - 48
        elif c == "-":
            total += 1
    return str(total % 10)


def element_set(number, inclination, node, eccentricity, perigee, anomaly, revs, half_rate):
    l1 = "1 %05dU 26001A   26354.50000000  .%08d  00000-0  10000-3 0  999" % (
        number % 100000, int(half_rate * 1e8 + 0.5))
    l2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d" % (
        number % 100000, inclination, node, int(eccentricity * 1e7 + 0.5), perigee, anomaly,
        revs, 1234)
    return l1 + checksum(l1), l2 + checksum(l2)


def catalogue(count):
    state = 12345

    def draw(low, high):
        nonlocal state
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        return low + (high - low) * ((state >> 8) & 0xFFFF) / 65535.0

    for i in range(count):
        node, perigee, anomaly = draw(0, 360), draw(0, 360), draw(0, 360)
        kind = i % 10
        half_rate = 0.0
        if kind < 4:
            inc, ecc, revs, half_rate = draw(30, 100), draw(0, 0.01), draw(14.8, 15.9), draw(0, 0.0002)
        elif kind < 7:
            inc, ecc, revs, half_rate = draw(97, 99.5), draw(0, 0.002), draw(14.1, 15.2), draw(0, 0.00002)
        elif kind == 7:
            inc, ecc, revs = draw(52, 65), draw(0, 0.01), draw(1.7, 2.2)
        elif kind == 8:
            inc, ecc, revs = draw(0, 0.1), draw(0, 0.0005), draw(1.0026, 1.0028)
        else:
            inc, ecc, revs = draw(7, 65), draw(0.6, 0.73), draw(2.0, 2.3)
        # The five columns take numbers up to 99999; larger catalogues repeat
        # numbers, which the schedule does not mind.
        yield "BENCH %05d" % (i % 100000), element_set(10000 + i, inc, node, ecc, perigee, anomaly,
                                                       revs, half_rate)


def angle(value, width):
    degrees = int(value)
    minutes = int((value - degrees) * 60)
    seconds = int(round(((value - degrees) * 60 - minutes) * 60)) % 60
    return "%0*d %02d %02d" % (width, degrees, minutes, seconds)


def sites(count):
    for k in range(count):
        latitude = -60.0 + 120.0 * (k * 7 % max(count, 1)) / max(count, 1) + 1.25
        longitude = 360.0 * k / max(count, 1) + 0.5
        ns = "N" if latitude >= 0 else "S"
        ew = "E" if longitude <= 180 else "W"
        lon = longitude if longitude <= 180 else 360.0 - longitude
        name = ("Bench site %d" % (k + 1)).ljust(20)[:20]
        yield "%s00 %s %s %s %s %4d" % (name, angle(abs(latitude), 2), ns, angle(lon, 3), ew,
                                        (k * 37) % 2000)


def main():
    count, site_count, directory = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "CAT%d.TLE" % count), "w", newline="") as out:
        for name, (l1, l2) in catalogue(count):
            out.write(name.ljust(24) + "\r\n" + l1 + "\r\n" + l2 + "\r\n")
    with open(os.path.join(directory, "SITES%d.OBS" % site_count), "w", newline="") as out:
        for line in sites(site_count):
            out.write(line + "\r\n")


if __name__ == "__main__":
    main()
