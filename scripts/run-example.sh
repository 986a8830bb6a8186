#!/usr/bin/env bash
# Installs what is missing, builds the program `slurox` (and the Python package
# in build/default/python) in the default preset and runs a bundled example (tailings_slurry unless another is named):
#
#   bash scripts/run-example.sh [CASE]      e.g. CASE = continued_run
#
# The results go to build/examples/CASE (the run's console records to
# console.log there, with the figures profiles.svg/.png, height.svg/.png and
# excess-pressure.svg/.png; crust.svg/.png for a desiccation run); the summary
# to the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
case_name=${1:-tailings_slurry}
case_file=examples/${case_name%.toml}.toml
if [ ! -f "$case_file" ]; then
  echo "no such example: $case_file (the examples are: $(cd examples && ls *.toml | tr '\n' ' '))" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake --preset default >/dev/null
# The program, and the Python package beside it when the build has one.
targets=(slurox-cli)
[ -d build/default/python ] && targets+=(slurox_python)
cmake --build --preset default --target "${targets[@]}" -j "$(nproc)"

out_dir=build/examples/$(basename "$case_file" .toml)
mkdir -p "$out_dir"
status=0
# The program writes console.log itself, draws the figures (as PNG too, for
# a viewer of pictures) and prints the summary; --force replaces the
# example's earlier run.
build/default/cli/slurox run "$case_file" --output-dir "$out_dir" --force --png || status=$?
# The crust figure of a desiccation run (tc.out holds crack records after its
# two headings) is drawn from the folder's files.
if [ "$(wc -l <"$out_dir/tc.out" 2>/dev/null || echo 0)" -gt 2 ]; then
  build/default/cli/slurox plot "$out_dir" --png >/dev/null || [ "$status" -ne 0 ] || status=$?
fi

echo
echo "Results of $case_file are in $out_dir:"
(cd "$out_dir" && ls -1)
echo
echo "Column height over time (timeseries.csv):"
column -s, -t <"$out_dir/timeseries.csv" 2>/dev/null || cat "$out_dir/timeseries.csv"
exit "$status"
