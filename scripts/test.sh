#!/usr/bin/env bash
# Installs what is missing, builds from nothing and runs every test: once in the
# optimised configuration and once under AddressSanitizer and
# UndefinedBehaviorSanitizer; the tests that run threads under
# ThreadSanitizer (the test preset tsan holds only those); then the fuzzers of
# the readers for a short fixed time, and the Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for preset in default sanitize tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
bash scripts/fuzz.sh
bash scripts/test-windows.sh
