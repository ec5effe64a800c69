#!/usr/bin/env bash
# The Debian package of a build tree: cpack makes it into a scratch
# directory (binaries stripped), lintian finds no error in it, its control
# fields hold what dpkg-shlibdeps found, its launcher and AppStream metadata
# validate and agree with each other, with the icons and with the version,
# and, unpacked with dpkg -x into a scratch root, its kprdata and kpr answer
# --version and its kprdata finds the kprdata_draw beside it.
# usage: package_check.sh BUILD_DIR APP_ID VERSION
# Exit 77 (skipped) when a packaging tool is missing (scripts/install-deps
# installs them).
set -u
build=$1 app_id=$2 version=$3
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen
unset LANGUAGE

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian appstreamcli \
  desktop-file-validate file; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (bash scripts/install-deps)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() {
  echo "FAIL: $*"
  fail=1
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made ${#debs[@]} packages: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Errors fail; warnings and infos are printed, for the reader.
lintian --fail-on error --display-info --allow-root "$deb" >"$work/lintian" 2>&1
status=$?
echo "--- lintian (exit $status)"
cat "$work/lintian"
[ "$status" -eq 0 ] || bad "lintian reports errors"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Version)" = "$version-1" ] || bad "Version is '$(field Version)', not $version-1"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] || bad "no $name field"
done
# The dependencies come from the libraries the binaries link.
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libqt6core6; do
  grep -q "\b$library\b" <<<"$depends" || bad "Depends lacks $library"
done

root=$work/root
dpkg -x "$deb" "$root" || bad "dpkg -x failed"
share=$root/usr/share
icons=$share/icons/hicolor
for path in usr/bin/kpr usr/bin/kprdata usr/libexec/kpr/kprdata_draw \
  "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  usr/share/man/man1/kpr.1.gz usr/share/man/man1/kprdata.1.gz \
  usr/share/bash-completion/completions/kprdata \
  usr/share/doc/kpr/copyright usr/share/doc/kpr/changelog.Debian.gz; do
  [ -f "$root/$path" ] || bad "$path is not in the package"
done
for size in 48 128 256; do
  png=$icons/${size}x$size/apps/$app_id.png
  file -b "$png" 2>/dev/null | grep -q "^PNG image data, $size x $size," ||
    bad "no $size x $size PNG icon: $(file -b "$png" 2>&1)"
done
for binary in usr/bin/kpr usr/bin/kprdata usr/libexec/kpr/kprdata_draw; do
  file -b "$root/$binary" | grep -q ', stripped' || bad "$binary is not stripped"
done

desktop=$share/applications/$app_id.desktop
echo "--- desktop-file-validate"
if ! desktop-file-validate "$desktop" >"$work/desktop" 2>&1 || [ -s "$work/desktop" ]; then
  cat "$work/desktop"
  bad "desktop-file-validate"
fi
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$app_id" ] || bad "the launcher's Icon is '$icon', not $app_id"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || bad "the launcher runs '$exec_name', which is not in usr/bin"

metainfo=$share/metainfo/$app_id.metainfo.xml
echo "--- appstreamcli validate"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream" 2>&1
status=$?
cat "$work/appstream"
if [ "$status" -ne 0 ] || grep -q '^[EWIP]:' "$work/appstream"; then bad "appstreamcli validate"; fi
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  bad "the metadata's launchable is not $app_id.desktop"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$release" = "$version" ] || bad "the metadata's newest release is '$release', not $version"

# The metadata, the launcher and the icons as installed, together.
appstreamcli validate-tree --pedantic --no-net "$root" >"$work/tree" 2>&1
status=$?
if [ "$status" -ne 0 ] || grep -q '^[EWIP]:' "$work/tree"; then
  cat "$work/tree"
  bad "appstreamcli validate-tree"
fi

zcat "$root/usr/share/doc/kpr/changelog.Debian.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[ "$logged" = "$version-1" ] || bad "changelog.Debian's newest entry is '$logged', not $version-1"

# The unpacked programs run from the scratch root on the system's Qt.
out=$("$root/usr/bin/kprdata" --version 2>&1)
echo "kprdata --version: $out"
[ "$out" = "kprdata (TARN Ledgerline $version)" ] || bad "kprdata --version printed '$out'"
out=$("$root/usr/bin/kpr" --version 2>&1)
[ "$out" = "TARN Ledgerline $version" ] || bad "kpr --version printed '$out'"
books=$work/books
if "$root/usr/bin/kprdata" sample "$books" >/dev/null 2>"$work/err"; then
  from="$(($(date +%Y) - 1))-01-01"
  "$root/usr/bin/kprdata" report "$books" monthly-profit --from "$from" --through "$(date +%F)" \
    --format svg --out "$work/chart.svg" 2>"$work/err"
  grep -q '<svg' "$work/chart.svg" 2>/dev/null ||
    bad "the unpacked kprdata drew no chart through its kprdata_draw: $(cat "$work/err")"
else
  bad "the unpacked kprdata sample failed: $(cat "$work/err")"
fi
bash -c 'source "$1" && complete -p kprdata' _ "$share/bash-completion/completions/kprdata" \
  >/dev/null 2>&1 || bad "the bash completion does not load"

[ "$fail" -eq 0 ] && echo "the package passes"
exit "$fail"
