#!/usr/bin/env bash
# Builds the fuzzers (preset fuzz) and runs each for a fixed time, both at
# once: the case-file reader from the examples and fuzz/cases, the reader of an
# earlier run's echo file from fuzz/earlier_runs. Fails on any crash, sanitizer
# report, leak, allocation beyond the memory limit or input that takes longer
# than the time limit; the input that did it is kept in build/fuzz/artifacts.
#
#   bash scripts/fuzz.sh [SECONDS]      30 seconds each unless told
#
# A kept input is replayed with: build/fuzz/fuzz/NAME_fuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# What the fuzzers find beyond the seeds stays in the build folder, so that a
# later run here starts from it; the committed seeds stay as they are.
declare -A seeds=(
  [case_file]="examples fuzz/cases"
  [final_column]="fuzz/earlier_runs"
)
pids=()
for name in case_file final_column; do
  corpus=build/fuzz/corpus/$name
  artifacts=build/fuzz/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  # shellcheck disable=SC2086  # the seed folders are a list
  build/fuzz/fuzz/${name}_fuzzer "$corpus" ${seeds[$name]} \
    -dict=fuzz/$name.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"build/fuzz/$name.log" 2>&1 &
  pids+=($!)
done

status=0
names=(case_file final_column)
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: $(grep -E '^(Done|stat::number_of_executed_units)' "build/fuzz/$name.log" | head -1)"
  else
    status=1
    echo "fuzz $name: FAILED; the end of build/fuzz/$name.log:" >&2
    tail -n 40 "build/fuzz/$name.log" >&2
    echo "the input is kept in build/fuzz/artifacts/$name/:" >&2
    ls -1 "build/fuzz/artifacts/$name" >&2
  fi
done
exit "$status"
