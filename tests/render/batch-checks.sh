#!/bin/sh
# Batch rendering as a user runs it, on a small folder of spoken lines.
#   batch-checks.sh CASE RENDERER SCRATCH LOUDNESS_PROBE
set -u
case_name=$1 render=$2 scratch=$3/$1 probe=$4
rm -rf "$scratch" && mkdir -p "$scratch/lines"

# Three short spoken lines (espeak-ng) at two rates, one of them stereo.
espeak-ng -w "$scratch/lines/hello.wav" "Hello there, traveller." &&
espeak-ng -w "$scratch/lines/gate.wav" "The gate is closed." &&
sox "$scratch/lines/gate.wav" -r 48000 -c 2 "$scratch/lines/gate48.wav" &&
rm "$scratch/lines/gate.wav" || { echo "could not make the fixture"; exit 1; }

# On failure the renderer's summary and last words are shown, so a failure seen once can be understood.
fail() {
    echo "FAILED: $*"
    for said in "$scratch/stdout" "$scratch/stderr"; do [ -f "$said" ] && tr '\r' '\n' < "$said" | tail -5; done
    exit 1
}
same() { cmp -s "$1" "$2" || fail "$1 and $2 differ"; }

case $case_name in
jobs_and_seeds)
    "$render" "$scratch/lines" -o "$scratch/one" --jobs 1 --variations 2 --seed 5 >"$scratch/stdout" 2>"$scratch/stderr" || fail "jobs 1"
    "$render" "$scratch/lines" -o "$scratch/four" --jobs 4 --variations 2 --seed 5 >"$scratch/stdout" 2>"$scratch/stderr" || fail "jobs 4"
    "$render" "$scratch/lines" -o "$scratch/other" --jobs 2 --variations 2 --seed 6 >"$scratch/stdout" 2>"$scratch/stderr" || fail "seed 6"
    count=0
    for file in "$scratch/one"/*.wav; do
        name=$(basename "$file")
        same "$file" "$scratch/four/$name"
        cmp -s "$file" "$scratch/other/$name" && fail "seed 6 gave the same $name as seed 5"
        count=$((count + 1))
    done
    [ "$count" -eq 4 ] || fail "expected 4 renders, found $count"
    cmp -s "$scratch/one/hello-kestrion-001.wav" "$scratch/one/hello-kestrion-002.wav" && fail "two variations are the same"
    echo "jobs_and_seeds ok" ;;
sidecars_and_states)
    "$render" "$scratch/lines" -o "$scratch/out" --presets "Giant Insectoid,3" --variations 1 --seed 9 --save-states \
        --block 300 --format f32 >/dev/null 2>&1 || fail "batch"
    for sidecar in "$scratch/out"/*.kestrion.json; do
        wav=${sidecar%.kestrion.json}.wav
        "$render" --from-sidecar "$sidecar" -o "$scratch/again.wav" >/dev/null 2>&1 || fail "re-render of $sidecar"
        same "$wav" "$scratch/again.wav"
    done
    wav=$(ls "$scratch/out"/hello*Giant*.wav)
    "$render" "$scratch/lines/hello.wav" --state "${wav%.wav}.kestrion.chunk" --block 300 --format f32 \
        -o "$scratch/from-state.wav" >/dev/null 2>&1 || fail "render from the state"
    same "$wav" "$scratch/from-state.wav"
    # Loudness matching, a true-peak ceiling and automation travel in the sidecar as well.
    "$render" "$scratch/lines" -o "$scratch/shaped" --variations 1 --seed 4 --loudness -14 --true-peak -6 \
        --automate size=0:-0.5,1:0.4 --automate mix=0:1,1.2:0.3 >/dev/null 2>&1 || fail "shaped batch"
    for sidecar in "$scratch/shaped"/*.kestrion.json; do
        "$render" --from-sidecar "$sidecar" -o "$scratch/again.wav" >/dev/null 2>&1 || fail "re-render of $sidecar"
        same "${sidecar%.kestrion.json}.wav" "$scratch/again.wav"
    done
    echo "sidecars_and_states ok" ;;
bad_files)
    echo "not audio" > "$scratch/lines/broken.wav"
    mkdir -p "$scratch/out/gate48-kestrion.wav"     # a folder where an output should go
    "$render" "$scratch/lines" -o "$scratch/out" > "$scratch/summary.txt" 2>&1 && fail "exit 0 with failures"
    grep -q "Rendered 1, skipped 0 (already there), failed 2" "$scratch/summary.txt" || fail "summary: $(cat "$scratch/summary.txt")"
    grep -q "broken.wav could not be read" "$scratch/summary.txt" || fail "no reason for broken.wav"
    grep -q "gate48-kestrion.wav is a folder" "$scratch/summary.txt" || fail "no reason for the folder"
    [ -f "$scratch/out/hello-kestrion.wav" ] || fail "the good file was not rendered"
    rmdir "$scratch/out/gate48-kestrion.wav" && rm "$scratch/lines/broken.wav"
    "$render" "$scratch/lines" -o "$scratch/out" --skip-existing > "$scratch/summary.txt" 2>&1 || fail "resume"
    grep -q "Rendered 1, skipped 1 (already there), failed 0" "$scratch/summary.txt" || fail "resume: $(cat "$scratch/summary.txt")"
    echo "bad_files ok" ;;
interrupted)
    for n in 1 2 3 4 5 6; do cp "$scratch/lines/hello.wav" "$scratch/lines/copy$n.wav"; done
    "$render" "$scratch/lines" -o "$scratch/out" --jobs 2 --variations 3 >/dev/null 2>&1 &
    pid=$!
    sleep 2
    kill -INT $pid
    wait $pid
    status=$?
    [ "$status" -eq 130 ] || fail "exit status $status after Ctrl+C"
    for wav in "$scratch/out"/*.wav; do
        [ -e "$wav" ] || continue
        [ -f "${wav%.wav}.kestrion.json" ] || fail "$wav has no sidecar: written only in part"
    done
    ls -a "$scratch/out" | grep -q kestrion-render- && fail "unfinished files were left behind"
    echo "interrupted ok" ;;
loudness)
    "$render" "$scratch/lines" -o "$scratch/matched" --loudness -23 --true-peak -1 >"$scratch/stdout" 2>"$scratch/stderr" || fail "matching"
    "$render" "$scratch/lines" -o "$scratch/capped" --loudness -8 --true-peak -3 --format f32 >"$scratch/stdout" 2>"$scratch/stderr" || fail "capping"
    for wav in "$scratch/matched"/*.wav; do "$probe" "$wav" -23 -1 || fail "$wav"; done
    for wav in "$scratch/capped"/*.wav; do "$probe" "$wav" - -3 || fail "$wav"; done
    echo "loudness ok" ;;
*)
    fail "unknown case $case_name" ;;
esac
