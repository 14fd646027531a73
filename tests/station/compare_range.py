#!/usr/bin/env python3
"""Range, range rate and Doppler of zenplan's JSON against python-sgp4.

zenplan (--model sgp4, --track-step, --frequency) writes the range and
range rate at every point of every pass; here each point is computed again
from the same element sets with python-sgp4 (Vallado's SGP4, WGS-72, TEME)
and the site placed on the WGS-72 ellipsoid and turned by the IAU 1982
Greenwich mean sidereal angle, with UT1 taken as UTC as zenplan takes it.
The range rate is the relative velocity along the line of sight, the site
moving with the Earth's turn: the analytic form, not zenplan's difference.

Tolerances: 0.01 km in range and 0.001 km/s in range rate; the Doppler
shift as -f x rate / c to the same rate tolerance (1.5 Hz at 437 MHz). The
times zenplan writes are rounded to the millisecond, which moves a point by
at most 4 m along a LEO track: inside the range tolerance.

Usage: compare_range.py ZENPLAN SITES ELEMENTS... (exit 0 when all agree)
"""
import json
import math
import subprocess
import sys
from datetime import datetime, timezone

from sgp4.api import WGS72, Satrec
from sgp4.propagation import gstime

RANGE_KM = 0.01
RATE_KM_S = 0.001
FREQUENCY_MHZ = 437.0
LIGHT_KM_S = 299792.458
EARTH_RADIUS_KM = 6378.135  # WGS-72
FLATTENING = 1.0 / 298.26
EARTH_TURN_RAD_S = 1.00273790934 * 2.0 * math.pi / 86400.0


def julian_parts(iso):
    moment = datetime.strptime(iso, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=timezone.utc)
    seconds = moment.timestamp()
    days = math.floor(seconds / 86400.0)
    return 2440587.5 + days, (seconds - days * 86400.0) / 86400.0


def site_teme(latitude_deg, longitude_deg, height_km, jd, fraction):
    phi = math.radians(latitude_deg)
    theta = gstime(jd + fraction) + math.radians(longitude_deg)
    e2 = 2.0 * FLATTENING - FLATTENING * FLATTENING
    c = 1.0 / math.sqrt(1.0 - e2 * math.sin(phi) ** 2)
    axis = (EARTH_RADIUS_KM * c + height_km) * math.cos(phi)
    z = ((1.0 - FLATTENING) ** 2 * c * EARTH_RADIUS_KM + height_km) * math.sin(phi)
    return (axis * math.cos(theta), axis * math.sin(theta), z)


def read_sets(paths):
    sets = {}
    for path in paths:
        lines = [line.rstrip("\r\n") for line in open(path, encoding="latin-1")]
        for k in range(0, len(lines) - 2, 3):
            if lines[k + 1].startswith("1 ") and lines[k + 2].startswith("2 "):
                sets[lines[k].strip()] = Satrec.twoline2rv(lines[k + 1], lines[k + 2], WGS72)
    return sets


def main():
    zenplan, sites, elements = sys.argv[1], sys.argv[2], sys.argv[3:]
    command = [zenplan, "--batch", "--sites", sites, "--model", "sgp4", "--format", "json",
               "--start", "2026-12-24T00:00", "--stop", "2026-12-25T00:00", "--mask", "0",
               "--min-elevation", "0", "--track-step", "30", "--frequency", str(FREQUENCY_MHZ)]
    for path in elements:
        command += ["--elements", path]
    document = json.loads(subprocess.run(command, check=True, capture_output=True).stdout)
    sets = read_sets(elements)
    worst_range = worst_rate = worst_doppler = 0.0
    points = 0
    faults = []
    for site in document["sites"]:
        for passing in site["passes"]:
            satellite = sets[passing["name"]]
            checked = [dict(time=passing[f"{end}_time"], range_km=passing[f"{end}_range_km"],
                            range_rate_km_s=passing[f"{end}_range_rate_km_s"],
                            doppler_hz=passing[f"{end}_doppler_hz"])
                       for end in ("rise", "closest", "set")] + passing["track"]
            for point in checked:
                jd, fraction = julian_parts(point["time"])
                error, r, v = satellite.sgp4(jd, fraction)
                if error:
                    faults.append(f"{passing['name']} {point['time']}: python-sgp4 error {error}")
                    continue
                s = site_teme(site["latitude"], site["longitude"], site["height_m"] / 1000.0,
                              jd, fraction)
                site_velocity = (-EARTH_TURN_RAD_S * s[1], EARTH_TURN_RAD_S * s[0], 0.0)
                d = [r[i] - s[i] for i in range(3)]
                rel = [v[i] - site_velocity[i] for i in range(3)]
                distance = math.sqrt(sum(x * x for x in d))
                rate = sum(d[i] * rel[i] for i in range(3)) / distance
                doppler = -FREQUENCY_MHZ * 1.0e6 * rate / LIGHT_KM_S
                range_off = abs(point["range_km"] - distance)
                rate_off = abs(point["range_rate_km_s"] - rate)
                doppler_off = abs(point["doppler_hz"] - doppler)
                worst_range = max(worst_range, range_off)
                worst_rate = max(worst_rate, rate_off)
                worst_doppler = max(worst_doppler, doppler_off)
                points += 1
                if range_off > RANGE_KM or rate_off > RATE_KM_S or \
                        doppler_off > FREQUENCY_MHZ * 1.0e6 * RATE_KM_S / LIGHT_KM_S:
                    faults.append(f"{site['name']} {passing['name']} {point['time']}: range "
                                  f"{point['range_km']} / {distance:.4f}, rate "
                                  f"{point['range_rate_km_s']} / {rate:.7f}, Doppler "
                                  f"{point['doppler_hz']} / {doppler:.2f}")
    print(f"{points} points; worst: range {worst_range * 1000:.2f} m, rate "
          f"{worst_rate * 1.0e6:.1f} mm/s, Doppler {worst_doppler:.2f} Hz")
    if points < 100:
        faults.append(f"only {points} points compared")
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
