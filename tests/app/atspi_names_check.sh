#!/usr/bin/env bash
# Runs atspi_names_check.py against the program on sample books: under Xvfb,
# with a session bus and the accessibility bus of its own.
# Usage: atspi_names_check.sh KPR KPRDATA. Exit 77 (skipped) without the
# AT-SPI tools.
set -euo pipefail
kpr=$1
kprdata=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$kprdata" sample "$work/books" >/dev/null
cd "$work/books"
export KPR_CHECK_KPR=$kpr KPR_CHECK_SCRIPT=$here/atspi_names_check.py
exec xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- bash -c '
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  "$KPR_CHECK_KPR" &
  program=$!
  status=0
  /usr/bin/python3 "$KPR_CHECK_SCRIPT" || status=$?
  kill "$program" "$launcher" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exit "$status"' 2> >(grep -v -e "dbus-daemon" -e "QAccessibleTable::child" -e "XDG_RUNTIME_DIR" >&2)
