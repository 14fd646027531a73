#!/usr/bin/env bash
# clang-tidy with .clang-tidy over the program's sources (not the tests),
# from the compile commands of a build of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tidy"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZEN_TESTS=OFF -DZEN_BENCH=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" --target zen_version_header >/dev/null
cd "$root"
git ls-files -- 'base/*.cpp' 'host/*.cpp' 'model/*.cpp' 'console/*.cpp' 'elements/*.cpp' \
  'search/*.cpp' 'formats/*.cpp' 'scheduler/*.cpp' 'cli/*.cpp' 'updater/*.cpp' 'programs/*.cpp' |
  xargs run-clang-tidy -quiet -p "$build" -j"${ZEN_BUILD_JOBS:-$(nproc)}" >"$build/tidy.log" 2>&1 ||
  { grep -E "warning:|error:" "$build/tidy.log" | sort -u; echo "clang-tidy found faults ($build/tidy.log)"; exit 1; }
echo "clang-tidy passed."
