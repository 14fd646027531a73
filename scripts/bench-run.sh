#!/usr/bin/env bash
# Whole-run figures: the zenplan process timed from start to exit, CSV
# written, on one worker and on every core, over catalogues of 1,000,
# 12,000 and 30,000 sets, 1, 3 and 30 sites and 1, 7 and 30 days (one
# dimension varied at a time around 12,000 sets, 3 sites, 1 day).
# Microseconds per satellite-day: the run's time over sets times days, all
# of its sites included.
#
#   scripts/bench-run.sh [ZENPLAN] [OUT.tsv]
#
# ZEN_BENCH_RUNS=N repeats each run N times and keeps the shortest (the
# machine may be shared; the shortest run is the least disturbed one);
# ZEN_BENCH_QUICK=1 leaves out the largest cases (30 sites, 30 days, 30,000
# sets). Maximum resident memory comes from /usr/bin/time -v, and so does
# cores_busy, the run's processor time over its wall time (on a machine
# others use as well, the share of the cores it got). The
# evaluations per pass come from the run itself (ZEN_RUN_TOTALS=1 has
# zenplan name its evaluation and pass counts on standard error); the floor
# ratio is the run's time on all its workers over those evaluations at the
# cost of one elevation evaluation, the floor of the search benchmarks
# (zen_bench's BM_ElevationAt/0 when it is built beside zenplan, else
# ZEN_EVALUATION_NS in nanoseconds).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
zenplan=${1:-$here/build/zenplan}
out=${2:-/dev/stdout}
runs=${ZEN_BENCH_RUNS:-1}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x "$zenplan" ] || { echo "no zenplan at $zenplan (build the release preset first)" >&2; exit 2; }

evaluation_ns=${ZEN_EVALUATION_NS:-}
bench=$(dirname "$zenplan")/zen_bench
if [ -z "$evaluation_ns" ] && [ -x "$bench" ]; then
  evaluation_ns=$("$bench" --benchmark_filter='BM_ElevationAt/0$' --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_ElevationAt/ {print $4}')
fi
evaluation_ns=${evaluation_ns:-0}

cases=("1000 3 1" "12000 3 1" "12000 1 1" "12000 3 7")
if [ "${ZEN_BENCH_QUICK:-0}" != 1 ]; then
  cases+=("30000 3 1" "12000 30 1" "12000 3 30")
fi

printf 'sets\tsites\tdays\tworkers\tseconds\tus_per_satellite_day\tspeed_up\tmax_rss_mb\tcores_busy\tpasses\tevaluations_per_pass\tfloor_ratio\n' >"$out"
for c in "${cases[@]}"; do
  read -r sets sites days <<<"$c"
  python3 "$here/bench/make-catalogue.py" "$sets" "$sites" "$work"
  stop=$(date -u -d "2026-12-21 + $days days" +%Y-%m-%dT00:00)
  one=""
  for workers in 1 "$cores"; do
    best="" rss=0 busy=0
    for ((r = 0; r < runs; r++)); do
      ZEN_JOBS=$workers ZEN_RUN_TOTALS=1 /usr/bin/time -v -o "$work/time" "$zenplan" --batch \
        --sites "$work/SITES$sites.OBS" --elements "$work/CAT$sets.TLE" \
        --start 2026-12-21T00:00 --stop "$stop" --mask 0 --model sgp4 --format csv \
        --output "$work/out.csv" 2>"$work/err"
      wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time")
      kb=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time")
      cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/time")
      if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN {exit !(a < b)}'; then
        best=$wall
        busy=$(awk -v c="$cpu" -v w="$wall" 'BEGIN {printf "%.1f", (w > 0 ? c / w : 0)}')
      fi
      [ "$kb" -gt "$rss" ] && rss=$kb
    done
    passes=$(($(wc -l <"$work/out.csv") - 1))
    evaluations=$(sed -n 's/.*totals: \([0-9]*\) evaluations.*/\1/p' "$work/err" | tail -1)
    [ -n "$one" ] || one=$best
    awk -v s="$sets" -v n="$sites" -v d="$days" -v w="$workers" -v t="$best" -v one="$one" \
      -v kb="$rss" -v b="$busy" -v p="$passes" -v e="${evaluations:-0}" -v ns="$evaluation_ns" 'BEGIN {
        epp = p > 0 && e > 0 ? e / p : 0
        floor = e > 0 && ns > 0 ? t * 1e9 * w / (e * ns) : 0
        printf "%d\t%d\t%d\t%d\t%.2f\t%.1f\t%.2f\t%.0f\t%s\t%d\t%.0f\t%.2f\n", s, n, d, w, t,
          t * 1e6 / (s * d), one / t, kb / 1024, b, p, epp, floor }' >>"$out"
  done
done
