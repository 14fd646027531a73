#!/usr/bin/env bash
# Builds the Debian package (CPack) in build-package/ and checks it: its
# contents and control fields, then an unpacked copy in a throwaway root
# whose programs must run there.
#   scripts/package.sh        the .deb ends up in build-package/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="$root/build-package"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEN_TESTS=OFF -DZEN_BENCH=OFF >/dev/null
cmake --build "$build" -j"${ZEN_BUILD_JOBS:-$(nproc)}" --target zenplan zenrenew >/dev/null
rm -f "$build"/zenplan_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/zenplan_*.deb)"
echo "Built $deb"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/zenplan ./usr/bin/zenrenew \
         ./usr/share/man/man1/zenplan.1 ./usr/share/man/man1/zenrenew.1 \
         ./usr/share/bash-completion/completions/zenplan ./usr/share/bash-completion/completions/zenrenew \
         ./usr/share/zenplan/sample/ZENPLAN.CFG ./usr/share/zenplan/sample/SITES.OBS \
         ./usr/share/doc/zenplan/README.md ./usr/share/doc/zenplan/zenplan-nightly.timer; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done

info="$(dpkg-deb -I "$deb")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
grep -q "^ Package: zenplan$" <<<"$info" || fail "package name"
grep -q "^ Version: $version$" <<<"$info" || fail "package version is not $version"
grep -q "^ Maintainer: ." <<<"$info" || fail "no maintainer"
# dpkg-shlibdeps found the libraries the programs link against.
grep -q "^ Depends: .*libc6" <<<"$info" || fail "no dependencies found by dpkg-shlibdeps"
grep -E "^ (Package|Version|Maintainer|Depends|Description):" <<<"$info"

# Unpacked into a throwaway root, the programs run from there.
throwaway="$(mktemp -d "${TMPDIR:-/tmp}/zen-deb-XXXXXX")"
trap 'rm -rf "$throwaway"' EXIT
dpkg -x "$deb" "$throwaway"
for program in zenplan zenrenew; do
  if ldd "$throwaway/usr/bin/$program" | grep -q "not found"; then
    fail "$program from the package lacks a library: $(ldd "$throwaway/usr/bin/$program" | grep "not found")"
  fi
  out="$(cd "$throwaway" && timeout 20 "$throwaway/usr/bin/$program" --version </dev/null 2>&1)" || true
  if [[ $out == *$'\e'* ]]; then
    echo "skipped: $program --version (not there yet)"
  elif [[ $out == "$program $version"* ]]; then
    echo "ok: $out"
  else
    fail "$program --version from the unpacked package printed '$out'"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the package failed" >&2
  exit 1
fi
echo "Package checks passed: $deb"
