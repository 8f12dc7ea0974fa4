#!/bin/sh
# Installs the Debian packages that building and testing need, when missing:
# with apt-get as root, with sudo otherwise, or says the one line to run.
# --test adds the test tools, and the router daemon and nftables for the
# router lab test.  The daemon is installed, never started: the machine
# gets no UPnP service from this (see below).
set -e
packages="cmake make g++ pkg-config libgtest-dev libpng-dev zlib1g-dev libsdl2-dev nlohmann-json3-dev libboost-dev console-setup-linux hershey-fonts-data libnatpmp-dev libminiupnpc-dev"
# --web: emscripten for the page; --test: what the tests need, the browser
# test's compiler and browser among it.
for option in "$@"; do
    case "$option" in
    --web) packages="$packages emscripten" ;;
    --test) packages="$packages xvfb xdotool openbox clang libclang-rt-14-dev miniupnpd-nftables nftables iproute2 emscripten chromium python3-websockets" ;;
    *) echo "usage: $0 [--web] [--test]" >&2; exit 2 ;;
    esac
done
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo=sudo
    else
        echo "Please run as root: apt-get install$missing" >&2
        exit 1
    fi
fi
# Other installs may hold the package lock for a while: wait for it.
apt="apt-get -o DPkg::Lock::Timeout=600"
$sudo $apt update -qq
# A router daemon started by its package would answer UPnP on this machine's
# own network: while installing, no service may start (policy-rc.d says 101
# to every start), and one that did is stopped and disabled afterwards.
policy=/usr/sbin/policy-rc.d
ownpolicy=""
if [ ! -e $policy ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee $policy >/dev/null
    $sudo chmod 755 $policy
    ownpolicy=yes
fi
status=0
$sudo env DEBIAN_FRONTEND=noninteractive $apt install -y -qq $missing || status=$?
[ -n "$ownpolicy" ] && $sudo rm -f $policy
if command -v systemctl >/dev/null 2>&1 && systemctl list-unit-files miniupnpd.service >/dev/null 2>&1; then
    $sudo systemctl disable --now miniupnpd.service >/dev/null 2>&1 || true
fi
exit $status
