#!/bin/sh
# screenshots.sh [HOSTPLAYER]: plays the start-up and the three map scales in
# the headless machine and writes docs/tactical.png, docs/system.png and
# docs/starmap.png.  HOSTPLAYER defaults to build/hostplayer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
player=${1:-$top/build/hostplayer}
case $player in /*) ;; *) player=$PWD/$player ;; esac
[ -x "$player" ] || { echo "screenshots.sh: no program at $player" >&2; exit 2; }
mkdir -p "$top/docs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The galaxy and the keys of the shipped game, in a folder of its own so that
# no save lands in the source tree.
cp "$top/data/universe.dat" "$top/data/keydefs.dat" "$work/"
cat > "$work/keys" <<'KEYS'
Enter           # the title screen
"3" Enter       # race: Alphan, at home round Sirius
"8" Enter       # top speed
"10" Enter      # torpedoes
"15" Enter      # phaser recharge
n               # no joystick
@5 Left Left Left                       # turn away from the home planet
Up Up Up Up Up Up Up Up Up Up Up Up     # and fly off it at full speed
@35 Down Down Down Down Down Down Down Down Down Down Down Down
@40 ,           # the tactical view
@50 KP*         # a torpedo on its way for the picture
@90 .           # the system map
@150 /          # the star map
@210 Esc Esc    # leave
KEYS

cd "$work"
"$player" --headless --clock=fast --seed 1 --keys keys \
    --screenshot "60:$top/docs/tactical.png" \
    --screenshot "120:$top/docs/system.png" \
    --screenshot "180:$top/docs/starmap.png" >/dev/null
for f in tactical system starmap; do
    [ -s "$top/docs/$f.png" ] || { echo "screenshots.sh: docs/$f.png was not written" >&2; exit 1; }
done
echo "screenshots.sh: docs/tactical.png docs/system.png docs/starmap.png"
