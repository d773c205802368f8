#!/usr/bin/env bash
# Makes the signed update manifest for this version's package:
#   scripts/release.sh --key SECRET_KEY_FILE --base-url https://HOST/PATH/ [--previous MANIFEST] [--page URL]
#                      [--out FILE]
# Builds the package first if dist/ has none for this version, then writes dist/manifest.json (or --out): the
# release's notes from CHANGELOG.md, the package's URL under the base URL with its size and SHA-256, its min_os
# (the newest glibc symbol version any packaged binary needs) and allowed_hosts from the base URL. --previous
# keeps the other products of the manifest published before (its signature must verify with this key).
# Refuses when CHANGELOG.md has no section for the version, when --previous already lists it, and when the key
# file is readable by anyone but its owner.
# --local (for tests only) takes a base URL on http://127.0.0.1, as the update checker's tests serve it.
set -euo pipefail
umask 077
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRION_BUILD_DIR:-$here/build}"
dist="${KESTRION_DIST:-$here/dist}"

fail() {
    echo "release.sh: $*" >&2
    exit 1
}

key="" base="" previous="" page="https://brindlewick.com/kestrion" out="" local=()
while (($#)); do
    case "$1" in
        --key) key="${2:?--key needs a file}" ;;
        --base-url) base="${2:?--base-url needs a URL}" ;;
        --previous) previous="${2:?--previous needs a file}" ;;
        --page) page="${2:?--page needs a URL}" ;;
        --out) out="${2:?--out needs a file}" ;;
        --local) local=(--local) && shift && continue ;;
        *) fail "unknown argument $1 (see the comment at the top of this script)" ;;
    esac
    shift 2
done
if [ -z "$key" ] || [ -z "$base" ]; then
    fail "needs --key SECRET_KEY_FILE and --base-url https://HOST/PATH/"
fi
out="${out:-$dist/manifest.json}"
base="${base%/}/"

# The host comes from the URL's authority; the checker accepts https on port 443 only, and anything
# that could make the host ambiguous is refused here as it would be there.
if ((${#local[@]})); then
    [[ "$base" =~ ^http://127\.0\.0\.1:[0-9]+/([A-Za-z0-9._~/-]*)$ ]] || fail "--local needs a base URL on http://127.0.0.1:PORT/"
    host=127.0.0.1
else
    [[ "$base" =~ ^https://([a-z0-9.-]+)(:443)?/([A-Za-z0-9._~/-]*)$ ]] || fail "the base URL must be https://HOST/PATH/ (lower-case host, plain path): $base"
    host="${BASH_REMATCH[1]}"
fi
[[ "$page" =~ ^https:// ]] || fail "the download page must be an https URL: $page"

[ -f "$key" ] || fail "no key file $key"
mode="$(stat -L -c %a "$key")"
(((8#$mode & 8#077) == 0)) || fail "$key is readable by others (mode $mode); chmod 600 it"

version="$(sed -n 's/^project(.* VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
notes="$(python3 "$here/scripts/changelog.py" "$here/CHANGELOG.md" notes "$version")" \
    || fail "CHANGELOG.md needs a section '## $version (YYYY-MM-DD)' before $version is released"

tool="$build/tools/manifest/kestrion-manifest"
[ -x "$tool" ] || cmake --build "$build" --target kestrion-manifest >&2 || fail "cannot build kestrion-manifest"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -n "$previous" ]; then
    # Only the public half of the key file (its last 64 digits) is read here.
    public="$(tr -d ' \r\n' < "$key" | tail -c 64)"
    "$tool" verify "$previous" --public-key "$public" > "$work/previous.txt" \
        || fail "$previous does not verify with this key; its releases cannot be carried over"
    python3 - "$previous" > "$work/previous.json" <<'PY'
import base64, json, sys
print(json.dumps(json.loads(base64.b64decode(json.load(open(sys.argv[1]))["payload"]))))
PY
    listed="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["products"].get("Kestrion", {}).get("version", ""))' "$work/previous.json")"
    [ "$listed" != "$version" ] || fail "$previous already lists Kestrion $version; bump the version for a new release"
fi

machine="$(uname -m)"
name="Kestrion-$version-linux-$machine.deb"
deb="$dist/$name"
[ -f "$deb" ] || bash "$here/scripts/package.sh" > /dev/null || fail "the package could not be built"

# min_os: the newest GLIBC_x.y symbol version that any binary in the package asks for.
dpkg-deb -x "$deb" "$work/root"
min_os="$(find "$work/root" -type f \( -name '*.so' -o -perm -u+x \) -exec objdump -T {} + 2>/dev/null \
    | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)"
[ -n "$min_os" ] || fail "no glibc symbol versions found in $deb"

size="$(stat -c %s "$deb")"
sha256="$(sha256sum "$deb" | cut -d' ' -f1)"
export RELEASE_VERSION="$version" RELEASE_NOTES="$notes" RELEASE_PAGE="$page" RELEASE_HOST="$host" \
    RELEASE_PLATFORM="linux-$machine" RELEASE_URL="$base$name" RELEASE_SIZE="$size" RELEASE_SHA256="$sha256" \
    RELEASE_MIN_OS="$min_os" RELEASE_PREVIOUS="$previous"
python3 - "$work/previous.json" > "$work/payload.json" <<'PY'
import datetime, json, os, sys
env = os.environ
payload = json.load(open(sys.argv[1])) if env["RELEASE_PREVIOUS"] else {"products": {}}
hosts = [h for h in payload.get("allowed_hosts", []) if h != env["RELEASE_HOST"]] + [env["RELEASE_HOST"]]
payload.update({"schema": 1, "issued": datetime.date.today().isoformat(), "allowed_hosts": hosts})
payload["products"]["Kestrion"] = {
    "name": "Vantrel Kestrion Effect",
    "version": env["RELEASE_VERSION"],
    "notes": env["RELEASE_NOTES"],
    "page": env["RELEASE_PAGE"],
    "platforms": {env["RELEASE_PLATFORM"]: {
        "url": env["RELEASE_URL"],
        "size": int(env["RELEASE_SIZE"]),
        "sha256": env["RELEASE_SHA256"],
        "min_os": env["RELEASE_MIN_OS"],
    }},
}
json.dump(payload, sys.stdout, indent=2, ensure_ascii=False)
PY

"$tool" sign "$work/payload.json" --key "$key" "${local[@]}" > "$work/manifest.json" || fail "kestrion-manifest refused to sign"
mkdir -p "$(dirname "$out")"
install -m 644 "$work/manifest.json" "$out"
echo "$out: Kestrion $version for linux-$machine, min_os $min_os, $base$name" >&2
echo "$out"
