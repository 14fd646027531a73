#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each of them for a given
# number of seconds, all at once (one process each), on a working corpus
# under the build directory that grows from the kept corpus in
# fuzz/corpus/<target>/ (seeds from sample/ and tests/fixtures/, and every
# input that once found a fault).
#
#   scripts/fuzz.sh [seconds] [target ...]   run for seconds each (default 60)
#   scripts/fuzz.sh --smoke                  a few seconds each, for CI
#   scripts/fuzz.sh --seed                   only (re)write the seed corpus
#
# Findings go to build-fuzz/artifacts/<target>/; the number of inputs each
# target ran is printed at the end. Exit status 1 when a target found a fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZEN_FUZZ_BUILD:-$root/build-fuzz}"
corpus="$root/fuzz/corpus"

seconds=60
mode=run
targets=()
for arg in "$@"; do
  case "$arg" in
    --smoke) seconds=5 ;;
    --seed) mode=seed ;;
    [0-9]*) seconds="$arg" ;;
    *) targets+=("$arg") ;;
  esac
done

# The two config readers split their input with FuzzedDataProvider: a
# backslash is doubled, and a backslash followed by another byte ends the
# first part.
fdp_escape() { sed 's/\\/\\\\/g' "$1"; }

seed() {
  local s="$root/sample" f="$root/tests/fixtures" d
  d="$corpus/fuzz_element_file"; mkdir -p "$d"
  for file in "$s"/*.TLE "$s"/MASTER.TXT "$f"/catalogue/*.TLE; do
    [ -f "$file" ] && cp "$file" "$d/seed-$(basename "$file")"
  done
  d="$corpus/fuzz_observer_file"; mkdir -p "$d"
  cp "$s/SITES.OBS" "$d/seed-SITES.OBS"
  d="$corpus/fuzz_zenplan_config"; mkdir -p "$d"
  cp "$s/ZENPLAN.CFG" "$d/seed-ZENPLAN.CFG"
  d="$corpus/fuzz_zenrenew_config"; mkdir -p "$d"
  { fdp_escape "$s/ZENRENEW.CFG"; printf '\\#'; cat "$s/MASTER.TXT"; } > "$d/seed-sample"
  { printf 'C:  drive\r\n\\\\SAT\\\\  dir\r\nD:\\\\NEW\\\\MASTER.TLE  x\r\n\\#'; cat "$s/MASTER.TXT"; } > "$d/seed-paths"
  d="$corpus/fuzz_merge"; mkdir -p "$d"
  for file in "$s"/*.TLE; do
    local name; name="$(basename "$file" .TLE)"
    { cat "$file"; printf '\n#MASTER#\n'; cat "$s/MASTER.TXT"; printf '\n#KEYS#\n+'; } > "$d/seed-$name-no"
    { cat "$file"; printf '\n#MASTER#\n'; cat "$s/MASTER.TXT"; printf '\n#KEYS#\nYNY\rYYN\rNNY'; } > "$d/seed-$name-mixed"
  done
  d="$corpus/fuzz_schedule_site"; mkdir -p "$d"
  printf '\x01\x00\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x40\x10\x05\x30\x70\x50\x30\x20' > "$d/seed-low"
  printf '\x02\x00\x01\x02\x03\x00\x01\x02\x03\x00\x01\x02\x03\x00\x01\x02\x03\x00\x01\x02\x03\x00\x01\x02\x03\x00\x01\x02\x03\x40\x20\x10\x05\x30\x70\x50\x30' > "$d/seed-mixed"
}

seed
[ "$mode" = seed ] && exit 0

# clang and libFuzzer's runtime, installed when missing.
ZEN_PROGRAMS_ONLY=1 ZEN_WANT_CLANG=1 bash "$root/scripts/setup.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEN_FUZZ=ON -DZEN_TESTS=OFF -DZEN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  for path in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$path" .cpp)"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

pids=()
for target in "${targets[@]}"; do
  work="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "$corpus/$target" \
    >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then result=ok; else result=FAULT; status=1; fi
  runs="$(grep -ao 'Done [0-9]* runs' "$build/$target.log" | grep -o '[0-9]*' | tail -1 || true)"
  printf '%-24s %-6s %12s inputs  (log: %s)\n' "$target" "$result" "${runs:-?}" "$build/$target.log"
done
exit "$status"
