#!/usr/bin/env bash
# The Debian package as users get it: builds it with scripts/package.sh, shows its file list, holds it
# to lintian, the desktop entry and AppStream validators, unpacks it and runs the conformance host and
# the host tests against the plug-ins inside and the packaged kestrion-render on the demo voice; then
# scripts/release.sh signs it with a test key and the update checker downloads and opens it (and
# refuses it changed by one byte); and release.sh's refusals.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${KESTRION_BUILD_DIR:-$here/build}"
export KESTRION_BUILD_DIR="$build"

fail() {
    echo "check-package: $*" >&2
    exit 1
}

cmake --build "$build" -j "$(nproc)" --target kestrion-manifest kestrion_conformance_tests kestrion_host_tests \
    kestrion_release_tests
deb="$(bash "$here/scripts/package.sh")"
version="$(dpkg-deb -f "$deb" Version)"
echo "== $deb"
dpkg-deb -I "$deb"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -c "$deb" | tee "$work/files.txt"
usr="$root/usr"

echo "== installed files"
vst3="$usr/lib/vst3/Vantrel Kestrion Effect.vst3"
lv2="$usr/lib/lv2/Vantrel Kestrion Effect.lv2"
for path in "$vst3" "$lv2/manifest.ttl" "$usr/bin/vantrel-kestrion" "$usr/bin/kestrion-render" \
    "$usr/share/applications/com.brindlewick.Kestrion.desktop" \
    "$usr/share/metainfo/com.brindlewick.Kestrion.metainfo.xml" \
    "$usr/share/icons/hicolor/scalable/apps/com.brindlewick.Kestrion.svg" \
    "$usr/share/man/man1/kestrion-render.1.gz" "$usr/share/doc/vantrel-kestrion/copyright" \
    "$usr/share/doc/vantrel-kestrion/THIRD-PARTY-NOTICES.txt" "$usr/share/doc/vantrel-kestrion/CHANGELOG.md"; do
    [ -e "$path" ] || fail "the package has no ${path#"$root"}"
done
for size in 16 24 32 48 64 128 256 512; do
    icon="$usr/share/icons/hicolor/${size}x$size/apps/com.brindlewick.Kestrion.png"
    [ "$(file -b "$icon" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] || fail "no $size px icon"
done
! grep -q kestrion-manifest "$work/files.txt" || fail "the publisher's kestrion-manifest is in the package"
desktop-file-validate "$usr/share/applications/com.brindlewick.Kestrion.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/com.brindlewick.Kestrion.metainfo.xml"
zcat "$usr/share/man/man1/kestrion-render.1.gz" > "$work/man.txt"
grep -qF 'from\-sidecar' "$work/man.txt" || fail "the manual page lacks the renderer's options"

# --- The version the LV2 bundle publishes (doap:release, minor and micro version) ----------------------
IFS=. read -r _ minor micro <<< "$version"
for expected in "doap:revision \"$version\"" "lv2:minorVersion ${minor:-0} ;" "lv2:microVersion ${micro:-0} ;"; do
    grep -qF "$expected" "$lv2/dsp.ttl" || fail "the LV2 bundle lacks: $expected"
done
# ---------------------------------------------------------------------------------------------------------

echo "== the packaged plug-ins in the conformance host"
# An empty HOME keeps copies in ~/.lv2 or ~/.vst3 out of the hosts' scans.
export KESTRION_PLUGIN_VST3="$vst3" KESTRION_PLUGIN_LV2="$lv2"
mkdir -p "$work/home"
HOME="$work/home" "$build/tests/host/kestrion_host_tests" --gtest_brief=1
HOME="$work/home" "$build/tests/conformance/kestrion_conformance_tests" --gtest_brief=1
unset KESTRION_PLUGIN_VST3 KESTRION_PLUGIN_LV2

echo "== the packaged renderer"
[ "$("$usr/bin/kestrion-render" --version)" = "kestrion-render $version" ] || fail "kestrion-render --version"
"$usr/bin/kestrion-render" -o "$work/demo.wav" 2> "$work/render.txt" || fail "$(cat "$work/render.txt")"
[ "$(stat -c %s "$work/demo.wav")" -gt 100000 ] || fail "the packaged renderer wrote no demo voice"

echo "== release.sh and the update checker"
tool="$build/tools/manifest/kestrion-manifest"
"$tool" keygen --out "$work/keys" > "$work/public.txt"
key="$work/keys/manifest-secret.key"
public="$(cat "$work/keys/manifest-public.key")"
KESTRION_DIST="$(dirname "$deb")"
export KESTRION_DIST
bash "$here/scripts/release.sh" --key "$key" --base-url https://dl.brindlewick.com/kestrion --out "$work/first.json"
"$tool" verify "$work/first.json" --public-key "$public" | tee "$work/first.txt"
grep -qF "linux-$(uname -m): https://dl.brindlewick.com/kestrion/$(basename "$deb"), $(stat -c %s "$deb") bytes" \
    "$work/first.txt" || fail "the manifest does not list the package under the base URL"
grep -o 'min_os [0-9.]*' "$work/first.txt"

# An older manifest with another product keeps it, and one that already lists this version is refused.
python3 - "$work/first.json" > "$work/older-payload.json" <<'PY'
import base64, json, sys
payload = json.loads(base64.b64decode(json.load(open(sys.argv[1]))["payload"]))
kestrion = payload["products"]["Kestrion"]
kestrion["version"] = "0.0.1"
kestrion["platforms"] = {"mac-universal": {"url": "https://old.brindlewick.com/k.pkg", "size": 5, "sha256": "0" * 64}}
payload["products"]["Other"] = dict(kestrion, name="Another Product", version="2.0.0")
payload["allowed_hosts"] = ["old.brindlewick.com"]
print(json.dumps(payload))
PY
"$tool" sign "$work/older-payload.json" --key "$key" > "$work/older.json"
bash "$here/scripts/release.sh" --key "$key" --base-url https://dl.brindlewick.com/kestrion/ --previous "$work/older.json" \
    --out "$work/second.json"
"$tool" verify "$work/second.json" --public-key "$public" > "$work/second.txt"
grep -q "Other.*(Another Product)" "$work/second.txt" || fail "--previous lost the other product"
grep -q "allowed hosts: old.brindlewick.com, dl.brindlewick.com" "$work/second.txt" || fail "--previous lost its hosts"

# Each refusal: the arguments, what the message says. A copy of the scripts beside a changelog without
# this version stands for a release whose notes were forgotten.
mkdir -p "$work/forgot/scripts"
cp "$here/CMakeLists.txt" "$work/forgot/"
cp "$here/scripts/release.sh" "$here/scripts/changelog.py" "$work/forgot/scripts/"
printf '# Changelog\n\n## 0.0.1 (2026-01-01)\n\nOld.\n' > "$work/forgot/CHANGELOG.md"
cp "$key" "$work/shared.key"
chmod 640 "$work/shared.key"
refusals=(
    "$here|--key $work/shared.key --base-url https://dl.brindlewick.com/k/|readable by others"
    "$work/forgot|--key $key --base-url https://dl.brindlewick.com/k/|needs a section"
    "$here|--key $key --base-url https://dl.brindlewick.com/k/ --previous $work/first.json|already lists Kestrion $version"
    "$here|--key $key --base-url http://dl.brindlewick.com/k/|must be https"
    "$here|--key $key --base-url https://user@dl.brindlewick.com/k/|must be https"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r tree arguments expected <<< "$refusal"
    # shellcheck disable=SC2086 # the arguments hold no spaces
    if bash "$tree/scripts/release.sh" $arguments --out "$work/refused.json" 2> "$work/refusal.txt"; then
        fail "release.sh accepted $arguments"
    fi
    grep -qF "$expected" "$work/refusal.txt" || fail "release.sh $arguments said: $(cat "$work/refusal.txt")"
    [ ! -e "$work/refused.json" ] || fail "release.sh $arguments wrote a manifest"
done

xvfb-run -a -s "-screen 0 1920x1200x24" env KESTRION_PACKAGE="$deb" "$build/tests/update/kestrion_release_tests" \
    --gtest_brief=1
echo "== package checks passed: $deb"
