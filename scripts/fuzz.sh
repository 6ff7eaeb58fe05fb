#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs them all at once, each on a scratch
# copy of its seed corpus for SECONDS (default 60):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# A crash, a leak, a time-out or an out-of-memory of any target fails the run and shows that
# target's output; every target's final figures, executions per second among them, are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_edition fuzz_library fuzz_download_list fuzz_envelope fuzz_text_strip fuzz_media_open)

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZR_SANITIZE=fuzzer > /dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzz_targets

# Leaks inside outside libraries' one-time state are suppressed there, none of ours.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets write and remove files for every input: their private folders go to memory.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
run=$build/fuzz-run
rm -rf "$run"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$run/$target/corpus"
  cp -R "$build/fuzz/seeds/$target/." "$run/$target/corpus/"
  "$build/fuzz/$target" "$run/$target/corpus" -artifact_prefix="$run/$target/" \
    -max_total_time="$seconds" -timeout=15 -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 \
    -close_fd_mask=3 > "$run/$target/output" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== $target: no finding"
    grep '^stat::' "$run/$target/output"
  else
    failed+=("$target")
    echo "== $target: FAILED"
    grep -v '^#[0-9]' "$run/$target/output" || true
  fi
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $run/<target>/)" >&2
  exit 1
fi
