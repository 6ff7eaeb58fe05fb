#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole build, then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded libraries and the
# caption's mover under ThreadSanitizer, and last every fuzz target for about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The install script puts a keyring daemon in place, so the Secret Service tests fail instead of
# skipping when they cannot reach one.
export ZR_REQUIRE_SECRET_SERVICE=1

./scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$jobs"

./scripts/install-deps.sh
cmake -S . -B build-asan -G Ninja -DZR_SANITIZE=address > /dev/null
cmake --build build-asan --parallel "$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L framework
# The program keeps its windows, dialogs and accounts for the life of the process, so leaks are
# looked for in the framework alone.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -LE framework

cmake -S . -B build-tsan -G Ninja -DZR_SANITIZE=thread > /dev/null
cmake --build build-tsan --parallel "$jobs" --target engine_tests network_tests caption_tests
ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L 'engine|network|caption'

# The fuzz targets, built with clang (build-fuzz/), all at once for a minute each.
./scripts/fuzz.sh 60
