#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds ZUBO in Release and starts it from its build folder (plug-ins sit beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
# Only what running needs: the program, zubo-cli and every plug-in (the test command builds the rest).
cmake --build --preset release -j"$(nproc)" --target zubo zubo-cli
exec build/release/out/zubo
