#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks what the desktop sees of it:
# the launcher and the software-centre description validate, the launcher's icon and
# program are there, the work-file type names its icon, and the help page is installed.
#   check_install.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
fail() { echo "check_install: $*" >&2; exit 1; }

desktop=$share/applications/vantrel.desktop
[[ -f $desktop ]] || fail "no launcher"
desktop-file-validate "$desktop" || fail "the launcher does not validate"
grep -qx 'Exec=vantrel %F' "$desktop" || fail "the launcher does not start vantrel with files"
grep -qx 'Categories=Network;FileTransfer;Qt;' "$desktop" || fail "wrong categories"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -x $prefix/bin/vantrel && -x $prefix/bin/vantrel-get ]] || fail "programs missing"

[[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no scalable icon"
[[ -f $share/icons/hicolor/symbolic/apps/$icon-symbolic.svg ]] || fail "no symbolic icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    [[ -f $png ]] || fail "no ${size}px icon"
    # A PNG of the right size: width and height, big-endian, at bytes 16-23 of its header.
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [[ $w == "$size" && $h == "$size" ]] || fail "${size}px icon is ${w}x${h}"
done

mime=$share/mime/packages/vantrel.xml
grep -q 'type="application/x-vantrel-work"' "$mime" || fail "no work-file type"
grep -q "MimeType=application/x-vantrel-work;" "$desktop" || fail "launcher does not open work files"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$share/metainfo/org.corvano.Vantrel.metainfo.xml" >/dev/null ||
        fail "the metainfo does not validate"
fi
[[ -f $share/doc/vantrel/help/index.html ]] || fail "no help page"
echo "check_install: all installed and valid"
