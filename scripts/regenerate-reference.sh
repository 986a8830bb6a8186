#!/usr/bin/env bash
# Rewrites the stored files of the legacy path (tests/legacy/reference) from
# fresh runs of the optimised build, then shows which of them changed. Only
# for a change of those files that is intended: say so in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default -j "${JOBS:-$(nproc)}" --target legacy_tests
SLUROX_REGENERATE_REFERENCE=1 build/default/tests/legacy/legacy_tests \
  --gtest_filter='*LegacyReference*'
git status --short -- tests/legacy/reference
