#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, installs it with apt as a user would, and proves the installed program:
# it starts on a virtual display, opens a file named on its command line, and keeps its settings in
# the user's folder across a restart. Run as root on a Debian 12 machine (e.g. a fresh one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh
apt-get install -y -qq ./build/package/zubo_*.deb >/dev/null
command -v zubo zubo-cli
# The licences, where Debian looks for a package's copyright file.
cmp /usr/share/doc/zubo/copyright debian/copyright
work=$(mktemp -d)
cp tests/fileplugins/fixtures/gimp_200col_64x40.bmp "$work/picture.bmp"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
ini=$HOME/.config/zubo/zubo.ini

# Starts the installed program on a virtual display with the given arguments, waits for a window
# captioned as the first argument says, then ends it as a logout does.
cat >"$work/run.sh" <<'RUN'
caption=$1; shift
zubo "$@" & pid=$!
for _ in $(seq 100); do
  xdotool search --name "^${caption}\$" >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --name "^${caption}\$" >/dev/null || { echo "no window \"$caption\""; kill $pid; exit 1; }
kill -TERM $pid; wait $pid
RUN
xvfb-run -a bash "$work/run.sh" picture.bmp "$work/picture.bmp"
grep -q "PLGF=/usr/lib/zubo/plugins" "$ini"
sed -i 's/^UNDO=.*/UNDO=7/' "$ini"
xvfb-run -a bash "$work/run.sh" "ZUBO -Main-"
grep -q "^UNDO=7" "$ini"
zubo-cli info "$work/picture.bmp"
echo "package check: installed with its copyright file, opened a file from its command line, kept its settings"
