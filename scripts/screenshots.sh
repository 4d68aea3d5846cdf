#!/usr/bin/env bash
# Takes the documentation's screenshots of the desktop application (main window, the Explorer with
# a new file and with an open container, the graphic converter, configuration sheet, KeyLink 3D
# view) on a virtual X display and stores them in docs/. Qt Quick 3D draws with Mesa's software
# renderer there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/screenshots
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDEVADIRE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target devadire-screenshots
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x900x24" \
    "$build/desktop/devadire-screenshots" docs
