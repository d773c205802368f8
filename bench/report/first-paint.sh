#!/usr/bin/env bash
# How fast an audition page for 2000 renders opens in headless chromium: renders one spoken line through
# two presets and five variations, copies those ten renders (hard links, sidecars rewritten) for 200 lines,
# rebuilds the page from all 2000 sidecars the way a resumed batch does, and prints the time that took,
# the page's first paint (median of several loads) and its size.
#   bash bench/report/first-paint.sh [build dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
render="${1:-$here/build}/tools/render/kestrion-render"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrion-first-paint.XXXXXX")"
trap 'rm -rf "$work"' EXIT
batch=(-o "$work/out" --presets "Giant Insectoid,Deep Space Drifter" --variations 5 --seed 1)

mkdir -p "$work/lines"
espeak-ng -w "$work/lines/line-000.wav" "Stay where you are, traveller, the gate is closed."
"$render" "$work/lines/line-000.wav" "${batch[@]}" --report "$work/out/index.html" >/dev/null 2>&1

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
lines, out = os.path.join(work, "lines"), os.path.join(work, "out")
first = [n for n in os.listdir(out) if n.startswith("line-000-") and n.endswith(".kestrion.json")]
for i in range(1, 200):
    name = f"line-{i:03d}"
    os.link(os.path.join(lines, "line-000.wav"), os.path.join(lines, name + ".wav"))
    for sidecar in first:
        stem = sidecar[: -len(".kestrion.json")]
        new = stem.replace("line-000", name, 1)
        for ext in (".wav", ".kestrion.png"):
            os.link(os.path.join(out, stem + ext), os.path.join(out, new + ext))
        data = json.load(open(os.path.join(out, sidecar)))
        data["input"] = os.path.join(lines, name + ".wav")
        data["output"] = os.path.join(out, new + ".wav")
        json.dump(data, open(os.path.join(out, new + ".kestrion.json"), "w"), indent=2)
PY

started=$(date +%s.%N)
"$render" "$work/lines" "${batch[@]}" --skip-existing --report "$work/out/index.html" >/dev/null 2>&1
echo "page rebuilt from $(ls "$work/out" | grep -c '\.kestrion\.json$') sidecars in $(echo "$(date +%s.%N) - $started" | bc) s"
node "$here/bench/report/first-paint.mjs" "$work/out/index.html" "$(command -v chromium)" 7
