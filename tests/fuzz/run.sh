#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target in <bin folder> for <seconds> each, from its seeds in corpus/<target>/.
# New inputs go to a scratch corpus, never into the seeds; a crash, leak, timeout or failed property
# leaves its input in <bin folder>/findings/ and fails the run. Prints the executions each reached.
set -uo pipefail
bin="$(cd "$1" && pwd)"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
findings="$bin/findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for seeds in "$here"/corpus/*/; do
  target="$(basename "$seeds")"
  work="$(mktemp -d)"
  log="$bin/$target.log"
  "$bin/$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$target-" -print_final_stats=1 >"$log" 2>&1
  status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  echo "fuzz: $target: ${execs:-?} executions in ${seconds} s, exit $status"
  if ((status != 0)); then
    failed=1
    tail -n 40 "$log"
  fi
  rm -rf "$work"
done
exit "$failed"
