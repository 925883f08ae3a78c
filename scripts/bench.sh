#!/usr/bin/env bash
# Builds the benchmarks (preset bench: optimised, no sanitizers) and runs them on a package near
# the area's limit made of the system's programs and libraries. Prints the ratios against zlib
# alone and the peak memory of one full read and of one build at the end; then times an unattended
# installation of the same package under Wine against Wine's "cmd /c copy" of its files and the
# installers a user could pick instead, NSIS and an MSI (scripts/bench_install.sh).
# Usage: scripts/bench.sh [benchmark options, e.g. --benchmark_filter=Read]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$PARVEL_ROOT"

build_dir=${PARVEL_BENCH_BUILD:-$PARVEL_BUILD/bench}
parvel_logged "$PARVEL_LOGS/configure-bench.log" "configuring preset bench" cmake --preset bench -B "$build_dir"
parvel_logged "$PARVEL_LOGS/build-bench.log" "building the benchmarks" \
    cmake --build "$build_dir" --target package_bench -j "$PARVEL_JOBS"
"$build_dir/bench/package_bench" --benchmark_color=false "$@"
# The installer under Wine: an unattended installation against Wine's copy of the same files.
bash "$PARVEL_ROOT/scripts/bench_install.sh"
