#!/usr/bin/env bash
# Installs what the build needs when it is missing: apt-get when run as root,
# otherwise the missing packages are named and the script stops.
# ZEN_PROGRAMS_ONLY=1: only what the two programs need (no test or
# benchmark libraries); ZEN_WANT_CLANG=1: clang and libFuzzer as well;
# ZEN_WANT_LINT=1: clang-format and clang-tidy.
set -euo pipefail

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
# HTTP fetches, and the OMM readers: XML, JSON, CSV.
{ [ -f /usr/include/curl/curl.h ] || compgen -G '/usr/include/*/curl/curl.h' >/dev/null; } ||
  missing+=(libcurl4-openssl-dev)
[ -f /usr/include/pugixml.hpp ] || missing+=(libpugixml-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -f /usr/include/csv.h ] || missing+=(libcsv-dev)
# Time zones of --tz: Howard Hinnant's date/tz over the system's zoneinfo.
[ -f /usr/include/date/tz.h ] || missing+=(libhowardhinnant-date-dev)
[ -d /usr/share/zoneinfo ] || missing+=(tzdata)
if [ "${ZEN_PROGRAMS_ONLY:-0}" != 1 ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  # The fetch tests: a loopback server and a self-signed certificate.
  command -v python3 >/dev/null 2>&1 || missing+=(python3)
  command -v openssl >/dev/null 2>&1 || missing+=(openssl)
  # The install check and the package: page lint and rendering, dpkg-shlibdeps.
  command -v groff >/dev/null 2>&1 || missing+=(groff-base)
  command -v man >/dev/null 2>&1 || missing+=(man-db)
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
  # The page tests read pages with libxml2's HTML parser and screenshots with libpng.
  [ -f /usr/include/libxml2/libxml/HTMLparser.h ] || missing+=(libxml2-dev)
  [ -f /usr/include/png.h ] || missing+=(libpng-dev)
  # The observer tests check zones, spans, magnitudes and calendars by other
  # means: Python's zoneinfo, python3-sgp4, PyEphem and python3-icalendar.
  /usr/bin/python3 -c 'import sgp4' >/dev/null 2>&1 || missing+=(python3-sgp4)
  /usr/bin/python3 -c 'import ephem' >/dev/null 2>&1 || missing+=(python3-ephem)
  /usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1 || missing+=(python3-icalendar)
  # The station tests: Hamlib's dummy rotator and rig daemons (python3-sgp4,
  # above, checks the range and range rate).
  command -v rotctld >/dev/null 2>&1 || missing+=(libhamlib-utils)
fi
# The browser tests want a headless Chromium: large, so only when asked.
if [ "${ZEN_WANT_BROWSER:-0}" = 1 ]; then
  command -v chromium-headless-shell >/dev/null 2>&1 || command -v chromium >/dev/null 2>&1 ||
    missing+=(chromium-headless-shell)
fi
# The comparison of the visibility with PyEphem's (scripts/compare-ephem.py).
if [ "${ZEN_WANT_COMPARE:-0}" = 1 ]; then
  /usr/bin/python3 -c 'import ephem' >/dev/null 2>&1 || missing+=(python3-ephem)
fi
# The format and lint checks of CI.
if [ "${ZEN_WANT_LINT:-0}" = 1 ]; then
  command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
  command -v clang-tidy >/dev/null 2>&1 || missing+=(clang-tidy)
fi
if [ "${ZEN_WANT_CLANG:-0}" = 1 ]; then
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  # libFuzzer's runtime comes in a package of its own.
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
    missing+=(libclang-rt-dev)
fi
# scripts/compare-skyfield.py: pass times against an independent library
# (not needed by the tests).
if [ "${ZEN_WANT_COMPARE:-0}" = 1 ]; then
  /usr/bin/python3 -c 'import skyfield' >/dev/null 2>&1 || missing+=(python3-skyfield)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them (for example: sudo apt-get install ${missing[*]}) and run again." >&2
  exit 1
fi
