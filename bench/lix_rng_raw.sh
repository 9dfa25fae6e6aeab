#!/usr/bin/env bash
# Throughput of `lix rng --raw` in MB/s for a few methods: what a statistical
# test battery reading the raw stream gets.
#   bench/lix_rng_raw.sh [MEGABYTES]   (default 256)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
megabytes="${1:-256}"
"$root/lix" rng MT32 --count 1 >/dev/null   # builds lix on first use
# Timed: the binary itself, not ./lix, whose up-to-date check of the build
# would be counted in every run.
lix="$root/build/bin/lix"
for method in MTHYBRID MT64 FRY4X64 PCG64I XOR128; do
  case "$method" in MTHYBRID) width=4 ;; *) width=8 ;; esac
  count=$(( megabytes * 1024 * 1024 / width ))
  start=$(date +%s.%N)
  bytes=$("$lix" rng "$method" --seed 1 --raw --count "$count" | wc -c)
  end=$(date +%s.%N)
  awk -v m="$method" -v b="$bytes" -v s="$start" -v e="$end" \
    'BEGIN { printf "%-9s %8.1f MB/s  (%d bytes in %.2f s)\n", m, b / 1e6 / (e - s), b, e - s }'
done
