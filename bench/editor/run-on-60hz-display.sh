#!/usr/bin/env bash
# Runs COMMAND on a private X display that reports a 60 Hz refresh rate (Xorg with the dummy video
# driver, 2560 x 1600, no screen needed, no root needed), then stops that display. The framework paces its
# windows by the display's refresh rate, so window costs measured here are the ones users see; under
# Xvfb the rate is unknown and every window wakes at 100 Hz instead.
#   bash bench/editor/run-on-60hz-display.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
xorg=/usr/lib/xorg/Xorg # the server itself, not the wrapper that asks for a console
[ -x "$xorg" ] || xorg="$(command -v Xorg)"

work="$(mktemp -d)"
server=""
stop() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap stop EXIT
mkdir "$work/conf.d" # no system snippets: the display is the same on every machine

# Only this user's programs may connect: a fresh cookie, as xvfb-run makes. The server takes every cookie in
# the file it is given; the entry for the display number it ends up with is added once that is known.
export XAUTHORITY="$work/Xauthority"
cookie="$(mcookie)"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null

# A display number well away from desktops; the server writes it to descriptor 3 once it accepts connections.
start() {
    : >"$work/display"
    "$xorg" ":$1" -displayfd 3 -config "$here/dummy-60hz.xorg.conf" -configdir "$work/conf.d" \
        -logfile "$work/Xorg.log" -auth "$XAUTHORITY" -noreset -nolisten tcp +extension RANDR \
        3>"$work/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && return 0
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    server=""
    return 1
}
number=90
until [ ! -e "/tmp/.X$number-lock" ] && start "$number"; do
    number=$((number + 1))
    [ "$number" -lt 110 ] || { echo "Xorg did not start:" >&2; cat "$work/Xorg.log" >&2 2>/dev/null; exit 1; }
done
export DISPLAY=":$number"
xauth -q add "$DISPLAY" . "$cookie"
# The work area a window manager announces: the framework reads displays and their refresh rates through
# RandR only when the root window has one, and otherwise knows no rate.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 2560, 1600"

status=0
"$@" || status=$?
exit "$status"
