#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds the SPDX licence line to each source the project owns that lacks one: GPL-3.0-or-later, MIT
# under plugin-host/contract/. Running it again changes nothing. Which files count, and where the
# line goes in each kind, is tests/check_spdx.cmake's, the check the test suite runs.
# (exec: this file may be among those it edits, and bash reads a script as it runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
exec cmake -DSOURCE="$PWD" -DFIX=ON -P tests/check_spdx.cmake
