#!/usr/bin/python3
"""Checks zenplan's observer output by other means than its own code.

  zone UTC.csv LOCAL.csv ZONE      every time of LOCAL.csv is the UTC.csv time
                                   converted by Python's zoneinfo
  ics CAL.ics UTC.csv [ZONE]       the calendar read back by python3-icalendar
                                   agrees with the CSV, event by event
  sky UTC.csv TLE LAT LON HEIGHT MINEL [MAGNITUDES]
                                   spans, their angles and the magnitudes
                                   against a one-second scan with positions
                                   from python3-sgp4 and the Sun from PyEphem

Prints one line starting "ok" and exits 0, or names the first disagreement
and exits 1.
"""
import csv
import datetime as dt
import math
import sys
from zoneinfo import ZoneInfo

TIME_FIELDS = ["rise_time", "closest_time", "set_time", "visible_start", "visible_end",
               "magnitude_time"]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def rows_of(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def parse_iso(text):
    return dt.datetime.fromisoformat(text.replace("Z", "+00:00"))


def local_iso(utc_text, zone):
    moment = parse_iso(utc_text).astimezone(zone)
    text = moment.isoformat(timespec="milliseconds")
    return text


def check_zone(utc_csv, local_csv, zone_name):
    zone = ZoneInfo(zone_name)
    utc_rows, local_rows = rows_of(utc_csv), rows_of(local_csv)
    if len(utc_rows) != len(local_rows) or not utc_rows:
        fail("%d UTC rows, %d local rows" % (len(utc_rows), len(local_rows)))
    across = 0
    for k, (u, l) in enumerate(zip(utc_rows, local_rows)):
        for field in TIME_FIELDS:
            if field not in u:
                continue
            if u[field] == "":
                if l[field] != "":
                    fail("row %d %s: '%s' for no time" % (k, field, l[field]))
                continue
            want = local_iso(u[field], zone)
            if l[field] != want:
                fail("row %d %s: %s, zoneinfo gives %s" % (k, field, l[field], want))
        if parse_iso(l["rise_time"]).utcoffset() != parse_iso(l["set_time"]).utcoffset():
            across += 1
    print("ok %d rows, %d across a change of offset" % (len(utc_rows), across))


def check_ics(ics_path, utc_csv, zone_name=None):
    import icalendar
    raw = open(ics_path, "rb").read()
    for number, line in enumerate(raw.split(b"\r\n")[:-1], 1):
        if len(line) > 75:
            fail("line %d has %d octets" % (number, len(line)))
        if b"\n" in line or b"\r" in line:
            fail("line %d has a bare line end" % number)
    if not raw.endswith(b"\r\n"):
        fail("no CR LF at the end")
    calendar = icalendar.Calendar.from_ical(raw)
    events = [c for c in calendar.walk() if c.name == "VEVENT"]
    rows = rows_of(utc_csv)
    if len(events) != len(rows) or not rows:
        fail("%d events, %d CSV rows" % (len(events), len(rows)))
    # Each observance of the zone's VTIMEZONE is a change zoneinfo knows.
    observances = 0
    for component in calendar.walk():
        if component.name not in ("STANDARD", "DAYLIGHT") or not zone_name:
            continue
        zone = ZoneInfo(zone_name)
        onset = component.decoded("dtstart").replace(tzinfo=None)
        before = component.decoded("tzoffsetfrom")
        after = component.decoded("tzoffsetto")
        utc = (onset - before).replace(tzinfo=dt.timezone.utc)
        for moment, want in ((utc - dt.timedelta(seconds=1), before), (utc, after)):
            if moment.astimezone(zone).utcoffset() != want:
                fail("observance at %s: zoneinfo gives %s at %s, the calendar %s" % (
                    onset, moment.astimezone(zone).utcoffset(), moment, want))
        observances += 1
    if zone_name and observances == 0:
        fail("no observance of %s" % zone_name)
    uids = set()
    for k, (event, row) in enumerate(zip(events, rows)):
        start, end = event.decoded("dtstart"), event.decoded("dtend")
        if start.tzinfo is None:
            fail("event %d: DTSTART without a zone" % k)
        for moment, field in ((start, "rise_time"), (end, "set_time")):
            want = parse_iso(row[field])
            if abs((moment - want).total_seconds()) > 0.5:
                fail("event %d: %s is %s, the CSV %s" % (k, field, moment, want))
        if zone_name and str(event["dtstart"].params.get("TZID")) != zone_name:
            fail("event %d: TZID %s" % (k, event["dtstart"].params.get("TZID")))
        summary = str(event["summary"])
        if not summary.startswith(row["name"]):
            fail("event %d: SUMMARY '%s' for %s" % (k, summary, row["name"]))
        highest = round(float(row["closest_elevation"]))
        if ("%d\u00b0" % highest) not in summary:
            fail("event %d: SUMMARY '%s' lacks the highest elevation %d" % (k, summary, highest))
        if str(event["location"]) != row["site"]:
            fail("event %d: LOCATION '%s' for site '%s'" % (k, event["location"], row["site"]))
        description = str(event["description"])
        for label in ("Rise ", "Highest ", "Set "):
            if label not in description:
                fail("event %d: DESCRIPTION lacks '%s'" % (k, label))
        if (row["visible_start"] != "") != ("Visible " in description):
            fail("event %d: visible span in DESCRIPTION does not match" % k)
        if row.get("magnitude") and ("magnitude " + row["magnitude"]) not in description:
            fail("event %d: DESCRIPTION lacks magnitude %s" % (k, row["magnitude"]))
        uid = str(event["uid"])
        if uid in uids:
            fail("event %d: UID %s twice" % (k, uid))
        uids.add(uid)
    print("ok %d events" % len(events))


# ---- the sky by other means -------------------------------------------------

EARTH_KM = 6378.135  # WGS 72, the figure of SGP4
FLATTENING = 1.0 / 298.26
SUN_KM = 696000.0
AU_KM = 149597870.7


def gmst(jd_ut1):
    """Greenwich mean sidereal angle, radians (IAU 1982, as Vallado gives it)."""
    t = (jd_ut1 - 2451545.0) / 36525.0
    seconds = (67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * t + 0.093104 * t * t
               - 6.2e-6 * t * t * t)
    return math.radians((seconds % 86400.0) / 240.0)


def site_teme(lat, lon, height_km, jd):
    phi = math.radians(lat)
    c = 1.0 / math.sqrt(1.0 - FLATTENING * (2.0 - FLATTENING) * math.sin(phi) ** 2)
    s = (1.0 - FLATTENING) ** 2 * c
    theta = gmst(jd) + math.radians(lon)
    r = (EARTH_KM * c + height_km) * math.cos(phi)
    return ([r * math.cos(theta), r * math.sin(theta),
             (EARTH_KM * s + height_km) * math.sin(phi)], theta, phi)


def look(sat, lat, lon, height_km, jd):
    site, theta, phi = site_teme(lat, lon, height_km, jd)
    d = [sat[i] - site[i] for i in range(3)]
    rng = math.sqrt(sum(x * x for x in d))
    south = (math.sin(phi) * math.cos(theta) * d[0] + math.sin(phi) * math.sin(theta) * d[1]
             - math.cos(phi) * d[2])
    east = -math.sin(theta) * d[0] + math.cos(theta) * d[1]
    up = (math.cos(phi) * math.cos(theta) * d[0] + math.cos(phi) * math.sin(theta) * d[1]
          + math.sin(phi) * d[2])
    elevation = math.degrees(math.asin(up / rng))
    azimuth = math.degrees(math.atan2(east, -south)) % 360.0
    return azimuth, elevation, rng, site


def sun_teme(moment):
    import ephem
    sun = ephem.Sun()
    sun.compute(ephem.Date(moment.replace(tzinfo=None)))
    r = sun.earth_distance * AU_KM
    ra, dec = float(sun.g_ra), float(sun.g_dec)  # apparent, of date
    return [r * math.cos(dec) * math.cos(ra), r * math.cos(dec) * math.sin(ra),
            r * math.sin(dec)]


def lit(sat, sun):
    """Outside the Earth's umbra, a cone of the Sun and a spherical Earth."""
    s = math.sqrt(sum(x * x for x in sun))
    u = [x / s for x in sun]
    along = sum(sat[i] * u[i] for i in range(3))
    if along >= 0.0:
        return True
    apex = EARTH_KM * s / (SUN_KM - EARTH_KM)  # behind the Earth
    half = math.asin((SUN_KM - EARTH_KM) / s)
    perpendicular = math.sqrt(max(0.0, sum(x * x for x in sat) - along * along))
    radius = (apex + along) * math.tan(half)  # along is negative
    return perpendicular > radius


def sun_elevation(sun, lat, lon, height_km, jd):
    return look(sun, lat, lon, height_km, jd)[1]


def magnitude(standard, sat, sun, site, rng):
    to_sun = [sun[i] - sat[i] for i in range(3)]
    to_site = [site[i] - sat[i] for i in range(3)]
    dot = sum(to_sun[i] * to_site[i] for i in range(3))
    norm = math.sqrt(sum(x * x for x in to_sun)) * math.sqrt(sum(x * x for x in to_site))
    p = math.acos(max(-1.0, min(1.0, dot / norm)))
    return standard + 5.0 * math.log10(rng / 1000.0) - 2.5 * math.log10(
        math.sin(p) + (math.pi - p) * math.cos(p))


def check_sky(utc_csv, tle_path, lat, lon, height_m, min_elevation, magnitudes_path=None):
    from sgp4.api import Satrec, jday
    lines = [l.rstrip("\r\n") for l in open(tle_path, encoding="latin-1")]
    satellites = {}
    for k in range(0, len(lines) - 2, 3):
        if lines[k + 1].startswith("1 ") and lines[k + 2].startswith("2 "):
            satellites[lines[k + 1][2:7].strip().lstrip("0")] = Satrec.twoline2rv(
                lines[k + 1], lines[k + 2])
    standards = {}
    if magnitudes_path:
        for line in open(magnitudes_path, encoding="utf-8"):
            line = line.split("#")[0].split()
            if len(line) >= 2:
                standards[line[0].lstrip("0")] = float(line[1])
    height_km = height_m / 1000.0
    rows = rows_of(utc_csv)
    spans = magnitudes = 0
    unseen = 0
    for k, row in enumerate(rows):
        satellite = satellites[row["catalogue"].lstrip("0")]

        def at(moment):
            jd, fr = jday(moment.year, moment.month, moment.day, moment.hour, moment.minute,
                          moment.second + moment.microsecond / 1e6)
            error, position, _ = satellite.sgp4(jd, fr)
            if error:
                fail("row %d: sgp4 error %d" % (k, error))
            azimuth, elevation, rng, site = look(position, lat, lon, height_km, jd + fr)
            sun = sun_teme(moment)
            return dict(az=azimuth, el=elevation, rng=rng, sat=position, site=site, sun=sun,
                        dark=sun_elevation(sun, lat, lon, height_km, jd + fr) < -6.0,
                        lit=lit(position, sun))

        rise, set_ = parse_iso(row["rise_time"]), parse_iso(row["set_time"])
        if row["visible_start"] == "":
            # No span: no three seconds in a row seen, wherever the Sun may
            # be low enough.
            if float(row["sun_elevation"]) > 0.0:
                continue
            run = 0
            moment = rise
            while moment <= set_:
                place = at(moment)
                seen = place["lit"] and place["dark"] and place["el"] >= min_elevation
                run = run + 1 if seen else 0
                if run >= 3:
                    fail("row %d %s: no span, but seen at %s (el %.2f)" % (
                        k, row["name"], moment, place["el"]))
                moment += dt.timedelta(seconds=1)
            unseen += 1
            continue
        start, end = parse_iso(row["visible_start"]), parse_iso(row["visible_end"])
        # The span's ends: high enough, and their angles those of the scan.
        for moment, prefix in ((start, "visible_start"), (end, "visible_end")):
            place = at(moment)
            if place["el"] < min_elevation - 0.02:
                fail("row %d: %s at elevation %.3f, below %g" % (k, prefix, place["el"],
                                                                 min_elevation))
            given_el = float(row[prefix + "_elevation"])
            given_az = float(row[prefix + "_azimuth"])
            if abs(given_el - place["el"]) > 0.05:
                fail("row %d: %s_elevation %.2f, the scan %.3f" % (k, prefix, given_el,
                                                                    place["el"]))
            if abs((given_az - place["az"] + 180.0) % 360.0 - 180.0) > 0.1:
                fail("row %d: %s_azimuth %.2f, the scan %.3f" % (k, prefix, given_az,
                                                                  place["az"]))
        # Every second of the pass: seen inside the span, not seen outside
        # it, two seconds of shadow edge aside.
        brightest = None
        moment = rise
        while moment <= set_:
            place = at(moment)
            seen = place["lit"] and place["dark"] and place["el"] >= min_elevation
            inside = start <= moment <= end
            near_end = min(abs((moment - start).total_seconds()),
                           abs((moment - end).total_seconds())) <= 2.0
            if seen != inside and not near_end:
                fail("row %d %s: %s at %s (el %.2f, lit %s, dark %s) is %s the span %s-%s" % (
                    k, row["name"], "seen" if seen else "not seen", moment, place["el"],
                    place["lit"], place["dark"], "inside" if inside else "outside", start,
                    end))
            if inside and standards.get(row["catalogue"].lstrip("0")) is not None:
                m = magnitude(standards[row["catalogue"].lstrip("0")], place["sat"],
                              place["sun"], place["site"], place["rng"])
                if brightest is None or m < brightest[0]:
                    brightest = (m, moment)
            moment += dt.timedelta(seconds=1)
        spans += 1
        if brightest is not None:
            # The span's own ends are candidates as well.
            for moment in (start, end):
                place = at(moment)
                m = magnitude(standards[row["catalogue"].lstrip("0")], place["sat"],
                              place["sun"], place["site"], place["rng"])
                if m < brightest[0]:
                    brightest = (m, moment)
            if row["magnitude"] == "":
                fail("row %d: no magnitude, the scan %.2f" % (k, brightest[0]))
            if abs(float(row["magnitude"]) - brightest[0]) > 0.1:
                fail("row %d %s: magnitude %s, the independent computation %.3f" % (
                    k, row["name"], row["magnitude"], brightest[0]))
            given_time = parse_iso(row["magnitude_time"])
            place = at(given_time)
            m = magnitude(standards[row["catalogue"].lstrip("0")], place["sat"], place["sun"],
                          place["site"], place["rng"])
            if abs(m - brightest[0]) > 0.05:
                fail("row %d: at magnitude_time %s the magnitude is %.3f, not the brightest"
                     " %.3f" % (k, given_time, m, brightest[0]))
            magnitudes += 1
        elif row.get("magnitude"):
            fail("row %d: magnitude %s without a standard magnitude" % (k, row["magnitude"]))
    if spans == 0:
        fail("no visible span to check")
    print("ok %d spans, %d magnitudes, %d passes without a span" % (spans, magnitudes, unseen))


def main(argv):
    if argv[1] == "zone":
        check_zone(argv[2], argv[3], argv[4])
    elif argv[1] == "ics":
        check_ics(argv[2], argv[3], argv[4] if len(argv) > 4 else None)
    elif argv[1] == "sky":
        check_sky(argv[2], argv[3], float(argv[4]), float(argv[5]), float(argv[6]),
                  float(argv[7]), argv[8] if len(argv) > 8 else None)
    else:
        fail("unknown check " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
