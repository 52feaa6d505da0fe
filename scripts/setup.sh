#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vantrel needs.
# Safe to run again: it installs only what is missing and says nothing when all is there.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config git ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev zlib1g-dev libsecret-1-dev libssl-dev
    libavformat-dev libavcodec-dev libavutil-dev
    # the event sounds
    qt6-multimedia-dev
    # run: SQLite for the site table, SVG and a fallback icon theme for the windows, Qt's own
    # translations of its standard texts; xdg-email hands a crash report to the mail program
    libqt6sql6-sqlite qt6-qpa-plugins libqt6svg6 adwaita-icon-theme qt6-translations-l10n
    xdg-utils
    # tests: the framework, real servers on loopback, a second user for the hand-off test,
    # a private session bus with a keyring for the secret store
    libgtest-dev libgmock-dev nginx util-linux dbus-daemon gnome-keyring libglib2.0-bin
    # windows under a real X server for the screenshot tests, and the desktop files' checks
    xvfb xauth desktop-file-utils appstream
    # archive fixtures and their checkers
    zip unzip 7zip libarchive-tools
    # stream fixtures and their oracle, an RTSP server
    ffmpeg python3-gi gstreamer1.0-rtsp gir1.2-gst-rtsp-server-1.0 gstreamer1.0-plugins-good
    gstreamer1.0-plugins-bad
    # ... FTP, TLS and proxy peers: a CA made by the tests, FTP servers, SOCKS and HTTP proxies
    openssl vsftpd python3-pyftpdlib microsocks dante-server tinyproxy
    # NetworkManager played by python-dbusmock on a private bus (dial-up)
    python3-dbusmock
    # a font for the screenshots
    fonts-dejavu-core
    # an HTML parser as the link extractor's oracle; the browser extension in headless
    # Chromium; the clipboard under a virtual X server
    python3-html5lib chromium xclip
    # fuzzing and sanitizer builds
    clang libclang-rt-dev
    # static analysis in CI
    clang-tidy
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock for a while: wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock[@]}" update -qq
$sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
