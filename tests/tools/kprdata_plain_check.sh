#!/usr/bin/env bash
# kprdata links no Qt Widgets (the drawing is kprdata_draw's), and its
# ordinary runs on the sample data write nothing on standard error: reports
# as text and as tabs, a check and a dump. Run with XDG_RUNTIME_DIR unset, as
# under a plain root shell: a GUI application made where none is needed says
# so on standard error.
# usage: kprdata_plain_check.sh KPRDATA
set -u
kprdata=$1
unset XDG_RUNTIME_DIR
fail=0

if ! linked=$(ldd "$kprdata"); then
  echo "ldd $kprdata failed"
  exit 1
fi
if widgets=$(grep -i widgets <<<"$linked"); then
  echo "kprdata links Qt Widgets:"
  echo "$widgets"
  fail=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
books=$work/books
if ! "$kprdata" sample "$books" >"$work/out" 2>"$work/err" || [ -s "$work/err" ]; then
  echo "kprdata sample failed or wrote on stderr:"
  cat "$work/err"
  exit 1
fi
# The sample's records run from 1 January of last year to today.
from="$(($(date +%Y) - 1))-01-01"
through=$(date +%Y-%m-%d)
range=(--from "$from" --through "$through")

# A run must succeed, print something, and say nothing on stderr.
quiet_run() {
  "$kprdata" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$work/out" ]; then
    echo "kprdata $*: exit $status, $(wc -c <"$work/out") bytes out"
    fail=1
  fi
  if [ -s "$work/err" ]; then
    echo "kprdata $* wrote on stderr:"
    cat "$work/err"
    fail=1
  fi
}

quiet_run report "$books" income-summary --format txt "${range[@]}"
quiet_run report "$books" income-summary --format tsv "${range[@]}"
quiet_run report "$books" general-ledger --format txt "${range[@]}"
quiet_run report "$books" monthly-profit --format txt "${range[@]}"
quiet_run report "$books" chart-of-accounts --chart expense --format txt
quiet_run check "$books"
quiet_run dump "$books" INC5
exit "$fail"
