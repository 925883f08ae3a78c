#!/usr/bin/env bash
# Builds the benchmarks (preset bench: optimised, no sanitizers) and runs them on a package near
# the area's limit made of the system's programs and libraries. Prints the ratios against zlib
# alone and the peak memory of one full read and of one build at the end, and /AUDIT's check of a
# trail of 100,000 sealed blocks against one of 10,000; then times an unattended
# installation of the same package under Wine against Wine's "cmd /c copy" of its files and the
# installers a user could pick instead, NSIS and an MSI (scripts/bench_install.sh).
# Usage: scripts/bench.sh [--without-install] [benchmark options, e.g. --benchmark_filter=Read]
#   --without-install  leaves out the installations under Wine (scripts/bench_install.sh, which
#                      installs the peers with apt-get when missing and takes minutes)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$PARVEL_ROOT"
with_install=1
options=()
for a in "$@"; do
    if [ "$a" = --without-install ]; then with_install=0; else options+=("$a"); fi
done

build_dir=${PARVEL_BENCH_BUILD:-$PARVEL_BUILD/bench}
parvel_logged "$PARVEL_LOGS/configure-bench.log" "configuring preset bench" cmake --preset bench -B "$build_dir"
parvel_logged "$PARVEL_LOGS/build-bench.log" "building the benchmarks" \
    cmake --build "$build_dir" --target package_bench audit_bench -j "$PARVEL_JOBS"
"$build_dir/bench/package_bench" --benchmark_color=false "${options[@]}"
# The inspector's check of the audit trail: 10,000 against 100,000 sealed blocks.
"$build_dir/bench/audit_bench"
# The installer under Wine: an unattended installation against its floor and the peers.
[ $with_install -eq 0 ] || bash "$PARVEL_ROOT/scripts/bench_install.sh"
