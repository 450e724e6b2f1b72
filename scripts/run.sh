#!/usr/bin/env bash
# Sets up, builds ZUBO in Release and starts it from its build folder (plug-ins sit beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/out/zubo
