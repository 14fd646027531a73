#!/usr/bin/env bash
# Installs a configured and built tree into a temporary prefix and checks
# what a user gets there: both programs and their --version, --init and a
# batch run in the new directory, both manual pages (rendered, lint-free,
# every option of --help in its page), the sample data, the documents and
# the bash completion.
#   scripts/check-install.sh BUILD_DIR
# Checks of options the programs do not have yet are skipped, with a note.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-install.sh BUILD_DIR}"

work="$(mktemp -d "${TMPDIR:-/tmp}/zen-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; }
ok() { echo "ok: $*"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# ---- What is installed where ----
for f in bin/zenplan bin/zenrenew \
         share/man/man1/zenplan.1 share/man/man1/zenrenew.1 \
         share/zenplan/sample/ZENPLAN.CFG share/zenplan/sample/ZENRENEW.CFG \
         share/bash-completion/completions/zenplan share/bash-completion/completions/zenrenew \
         share/doc/zenplan/README.md \
         share/doc/zenplan/zenplan-nightly.service share/doc/zenplan/zenplan-nightly.timer; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
for f in "$root"/sample/*; do
  cmp -s "$f" "$prefix/share/zenplan/sample/$(basename "$f")" || fail "sample differs: $(basename "$f")"
done
[ -x "$prefix/bin/zenplan" ] && [ -x "$prefix/bin/zenrenew" ] || fail "programs not executable"
ok "installed files"

# Runs a program with a time limit and no terminal; sets out, err and rc.
run() {
  local rc_=0
  out="$(cd "$rundir" && timeout 20 "$@" </dev/null 2>"$work/stderr")" || rc_=$?
  err="$(cat "$work/stderr")"
  rc=$rc_
}
rundir="$work"
# The full-screen program (what an option not yet known starts) draws with
# escape sequences; an option's own output has none.
screens() { [[ $out == *$'\e'* ]]; }

# ---- --version ----
for program in zenplan zenrenew; do
  run "$prefix/bin/$program" --version
  if [ "$rc" -ne 0 ] || screens; then
    skip "$program --version (not there yet: exit $rc)"
  elif [[ $out != "$program $version"* ]]; then
    fail "$program --version printed '$out', not '$program $version...'"
  else
    ok "$program --version: $out"
  fi
done

# ---- --help: every long option it prints is in the page ----
batch_wired=no
for program in zenplan zenrenew; do
  page="$prefix/share/man/man1/$program.1"
  run "$prefix/bin/$program" --help
  if [ "$rc" -ne 0 ] || screens; then
    skip "$program --help against its page (no --help yet: exit $rc)"
    continue
  fi
  options="$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$out" | sort -u || true)"
  [ -n "$options" ] || fail "$program --help names no option"
  [ "$program" = zenplan ] && grep -qx -- --batch <<<"$options" && batch_wired=yes
  for option in $options; do
    # In the page source every hyphen of an option is written \-.
    grep -qF -- "${option//-/\\-}" "$page" || fail "$program: $option of --help is not in $program.1"
  done
  ok "$program --help options are all in $program.1"
done

# The options the completion offers are in the page too.
for program in zenplan zenrenew; do
  page="$prefix/share/man/man1/$program.1"
  for option in $(grep -o -- '--[a-z][a-z0-9-]*' "$prefix/share/bash-completion/completions/$program" | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$program: $option of the completion is not in $program.1"
  done
done
ok "completion options are all in the pages"

# ---- --init, then a batch run in the new directory ----
passes="$work/home/passes"
run "$prefix/bin/zenplan" --init "$passes"
if [ ! -e "$passes/ZENPLAN.CFG" ] && { [ "$rc" -ne 0 ] || screens; }; then
  skip "zenplan --init (not there yet: exit $rc)"
else
  [ "$rc" -eq 0 ] || fail "zenplan --init exit $rc: $err"
  for f in "$prefix"/share/zenplan/sample/*; do
    [ -e "$passes/$(basename "$f")" ] || fail "--init did not write $(basename "$f")"
  done
  [[ $out == *"cd $passes && zenplan"* ]] || fail "--init did not say how to start: '$out'"
  run "$prefix/bin/zenplan" --init "$passes"
  [ "$rc" -ne 0 ] || fail "a second --init into the same directory did not refuse"
  ok "zenplan --init"

  rundir="$passes"
  run "$prefix/bin/zenplan" --batch --sites SITES.OBS --elements LOW.TLE \
      --start 2026-12-24T00:00 --stop 2026-12-24T12:00 --format csv
  rundir="$work"
  if [ "$rc" -eq 0 ] && [[ $out == site,catalogue,name,* ]]; then
    [ "$(wc -l <<<"$out")" -gt 1 ] || fail "the batch run in the --init directory found no pass"
    ok "batch run in the --init directory"
  elif [ "$batch_wired" = yes ]; then
    fail "batch run in the --init directory: exit $rc, '$err'"
  else
    skip "batch run in the --init directory (no --batch yet: exit $rc)"
  fi
fi

# ---- The manual pages: rendered, and lint-free ----
for program in zenplan zenrenew; do
  page="$prefix/share/man/man1/$program.1"
  rendered="$(MANWIDTH=80 man -l "$page" 2>&1)" || fail "man -l $program.1 failed"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" <<<"$rendered" || fail "$program.1 has no $section section"
  done
  warnings="$(groff -man -ww -z "$page" 2>&1)"
  [ -z "$warnings" ] || fail "groff warns on $program.1: $warnings"
  if command -v mandoc >/dev/null 2>&1; then
    warnings="$(mandoc -Tlint -Wwarning "$page" 2>&1)" || true
    [ -z "$warnings" ] || fail "mandoc warns on $program.1: $warnings"
  fi
done
ok "manual pages render without warnings"

# ---- Bash completion ----
complete_words() {   # program, then the words of the line; the last is completed
  local program="$1"; shift
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _'"$program"'; echo "${COMPREPLY[*]}"' \
    _ "$prefix/share/bash-completion/completions/$program" "$program" "$@"
}
expect_completion() {   # expected, program, words...
  local expected="$1"; shift
  local got
  got="$(cd "$prefix/share/zenplan/sample" && complete_words "$@")"
  [ "$got" = "$expected" ] || fail "completing '$*' gave '$got', not '$expected'"
}
expect_completion "text report csv json html ics" zenplan --format ""
expect_completion "csv" zenplan --format c
expect_completion "sgp sgp4" zenplan --model ""
expect_completion "--visible --visible-only" zenplan --batch --vis
expect_completion "SITES.OBS" zenplan --sites SI
expect_completion "yes no" zenrenew --replace ""
expect_completion "yes no" zenrenew --delete ""
expect_completion "--dry-run" zenrenew --dr
ok "bash completion"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "All install checks passed."
