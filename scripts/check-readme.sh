#!/usr/bin/env bash
# Runs every batch command of README.md and of the manual pages' examples as
# printed, in a copy of the source tree's layout: sample/, run/ (as
# scripts/run.sh makes it) and build/ (the programs of BUILD_DIR). The
# commands of the manual pages run in a directory zenplan --init made, with
# the programs on PATH, as an installed user would run them; so does the
# step --init prints. Commands that start the screens, install, or fetch
# from example.org are not run (see the list this prints).
# Usage: scripts/check-readme.sh BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: check-readme.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
ran=0

cp -r "$root/sample" "$work/sample"
cp -r "$root/sample" "$work/run"
mkdir "$work/build"
ln -s "$build/zenplan" "$work/build/zenplan"
ln -s "$build/zenrenew" "$work/build/zenrenew"

# The lines of the ```sh blocks, continuation lines joined.
readme_commands() {
  awk '/^```sh$/ {inside = 1; next} /^```$/ {inside = 0; next}
       inside { line = line $0; if (sub(/\\$/, "", line)) next; print line; line = "" }' "$1"
}

# The .nf ... .fi blocks of a manual page, groff escapes undone.
man_commands() {
  awk '/^\.nf$/ {inside = 1; next} /^\.fi$/ {inside = 0; next}
       inside { gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\e/, "\\");
                line = line $0; if (sub(/\\$/, "", line)) next; print line; line = "" }' "$1"
}

run_command() {   # directory, command
  local out
  if out="$(cd "$1" && PATH="$build:$PATH" bash -c "$2" 2>&1 >/dev/null)"; then
    echo "ok: $2"
  else
    echo "FAIL: $2" >&2
    echo "$out" | head -5 >&2
    failures=$((failures + 1))
  fi
  ran=$((ran + 1))
}

while IFS= read -r command; do
  case "$command" in
    build/zenplan\ --batch* | build/zenrenew\ --batch*) run_command "$work" "$command" ;;
    *) [ -n "$command" ] && echo "not run: ${command:0:72}" ;;
  esac
done < <(readme_commands "$root/README.md")

passes="$work/passes"
init_out="$("$build/zenplan" --init "$passes")" || { echo "FAIL: zenplan --init" >&2; exit 1; }
while IFS= read -r command; do
  case "$command" in
    zenplan\ --batch*) run_command "$passes" "$command" ;;
    *) [ -n "$command" ] && echo "not run: ${command:0:72}" ;;
  esac
done < <(man_commands "$root/dist/man/zenplan.1")

# The updater's examples name ~/passes: HOME is the work folder, so that is
# the directory --init made.
while IFS= read -r command; do
  case "$command" in
    *example.org*) echo "not run: ${command:0:72}" ;;
    zenrenew\ --batch*) HOME="$work" run_command "$passes" "$command" ;;
    *) [ -n "$command" ] && echo "not run: ${command:0:72}" ;;
  esac
done < <(man_commands "$root/dist/man/zenrenew.1")

# The step --init prints: its "cd DIR && zenplan --batch ..." lines joined.
step="$(awk '/&& zenplan --batch/ {line = $0; while (sub(/\\$/, "", line)) { getline more; line = line more }
             print line}' <<<"$init_out")"
if [ -n "$step" ]; then
  run_command "$work" "${step#"${step%%[! ]*}"}"
else
  echo "FAIL: --init printed no batch step" >&2
  failures=$((failures + 1))
fi

echo "$ran command(s) run, $failures failed"
[ "$ran" -gt 3 ] || { echo "FAIL: too few commands found" >&2; exit 1; }
[ "$failures" -eq 0 ]
