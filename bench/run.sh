#!/bin/sh
# Runs every benchmark of a build folder (default: build) on one core, then
# prints one table of the figures beside their targets (bench/report.py).
set -eu
build="${1:-build}"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    name="$(basename "$bench")"
    echo "== $name"
    # The window's runs are long and single: no repetitions.
    case "$name" in
        window_bench) reps=1 ;;
        *) reps=5 ;;
    esac
    taskset -c 0 "$bench" --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json || status=1
done
echo
python3 "$here/report.py" "$out" --watch-cli "$build/cli/lumora-cli"
exit $status
