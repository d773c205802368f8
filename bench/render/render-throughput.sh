#!/bin/sh
# Batch throughput of kestrion-render: seconds of audio rendered per wall second at --jobs 1, 2 and the
# core count, on a folder of spoken lines, with the speed-up against one job.
#   bash bench/render/render-throughput.sh [RENDERER] [LINES]
set -eu
render=${1:-build/tools/render/kestrion-render}
lines=${2:-24}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

i=0
for text in "Open the outer gate." "We have been waiting for you, traveller." "The signal came from the third moon." \
            "Do not touch the crystals." "Our ships are ready." "You will find nothing here but dust and echoes."; do
    espeak-ng -w "$work/line.wav" "$text"
    sox "$work/line.wav" -r 48000 -c 2 "$work/in/line$i.wav"
    i=$((i + 1))
done
n=$i
while [ "$n" -lt "$lines" ]; do
    cp "$work/in/line$((n % i)).wav" "$work/in/line$n.wav"
    n=$((n + 1))
done
audio=$(for f in "$work"/in/*.wav; do soxi -D "$f"; done | awk '{ s += $1 } END { printf "%.3f", s }')

cores=$(nproc)
echo "kestrion-render throughput: $lines spoken lines, $audio s of 48 kHz stereo audio, $cores cores"
base=""
counts="1 2"
[ "$cores" -gt 2 ] && counts="$counts $cores"
for jobs in $counts; do
    rm -rf "$work/out"
    start=$(date +%s.%N)
    "$render" "$work/in" -o "$work/out" --jobs "$jobs" >/dev/null 2>&1
    end=$(date +%s.%N)
    speed=$(echo "$audio $start $end" | awk '{ printf "%.1f", $1 / ($3 - $2) }')
    [ -n "$base" ] || base=$speed
    echo "  --jobs $jobs: $speed s of audio per second, speed-up $(echo "$speed $base $jobs" | awk '{ printf "%.2f (%.2f of the job count)", $1 / $2, $1 / $2 / $3 }')"
done
