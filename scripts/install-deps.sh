#!/bin/sh
# Installs every Debian package that building, testing and running the
# project needs. Does nothing when all of them are present already.
set -eu

PACKAGES="
    g++
    binutils
    cmake
    ninja-build
    ccache
    pkg-config
    qtbase5-dev
    qtdeclarative5-dev
    qtwebengine5-dev
    qml-module-qtquick2
    libarchive-dev
    libboost-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    tar
    python3
    busybox
    python3-pyftpdlib
    valgrind
    libxml2-utils
    iproute2
    wpasupplicant
    libwpa-client-dev
    qttools5-dev-tools
    qtmultimedia5-dev
    pulseaudio
    pulseaudio-utils
    libpoppler-qt5-dev
    qpdf
    wget
    nginx-light
    unzip
    poppler-utils
    stress-ng
"

missing=""
for pkg in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing (run as root to install)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
