#!/usr/bin/env bash
# Builds both programs and starts zenplan on the bundled sample data, in a
# working directory of its own (run/), made from sample/ the first time, so a
# run never changes the files under sample/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZEN_PROGRAMS_ONLY=1 bash "$root/scripts/setup.sh"

build="$root/build"
echo "Building zenplan and zenrenew in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEN_TESTS=OFF -DZEN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zenplan zenrenew >/dev/null

work="$root/run"
if [ ! -d "$work" ]; then
  cp -r "$root/sample" "$work"
fi
cd "$work"
exec "$build/zenplan"
