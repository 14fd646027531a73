#!/usr/bin/env bash
# Builds and runs every test: a plain build, then one under AddressSanitizer
# and UndefinedBehaviorSanitizer (the presets of CMakePresets.json). The
# benchmarks are built (not timed) in the plain build so that they keep
# compiling. ZEN_WARNINGS_AS_ERRORS=1 makes every warning an error (CI).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="${ZEN_BUILD_JOBS:-$(nproc)}"
strict=()
if [ "${ZEN_WARNINGS_AS_ERRORS:-0}" = 1 ]; then
  strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
fi
cd "$root"
for preset in plain sanitize; do
  echo "== $preset build =="
  cmake --preset "$preset" "${strict[@]}" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" -j"$jobs"
done
echo "All tests passed."
