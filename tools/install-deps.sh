#!/bin/sh
# Installs the Debian packages that building and testing need, when missing:
# with apt-get as root, with sudo otherwise, or says the one line to run.
set -e
packages="cmake make g++ pkg-config libgtest-dev libpng-dev zlib1g-dev libsdl2-dev nlohmann-json3-dev libboost-dev console-setup-linux hershey-fonts-data"
if [ "$1" = "--test" ]; then
    packages="$packages xvfb xdotool openbox clang libclang-rt-14-dev"
fi
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
else
    echo "Please run as root: apt-get install$missing" >&2
    exit 1
fi
