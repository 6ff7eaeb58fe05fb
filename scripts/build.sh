#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja "$@" > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
