#!/usr/bin/env bash
# Puts the editor's DM Sans fonts (regular and bold) and their licence into the cache the build embeds
# them from. Needs npm and the network once; later runs find the cache and do nothing.
#
#   scripts/fonts.sh [cache folder]   default: ${XDG_CACHE_HOME:-~/.cache}/brindlewick-kestrion/fonts
set -euo pipefail
package="@expo-google-fonts/dm-sans@0.4.2"
cache="${1:-${XDG_CACHE_HOME:-$HOME/.cache}/brindlewick-kestrion/fonts}"

if [ -f "$cache/DMSans-Regular.ttf" ] && [ -f "$cache/DMSans-Bold.ttf" ]; then
    exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work"
mkdir -p "$cache"
cp "$work/package/400Regular/DMSans_400Regular.ttf" "$cache/DMSans-Regular.ttf"
cp "$work/package/700Bold/DMSans_700Bold.ttf" "$cache/DMSans-Bold.ttf"
cp "$work/package/LICENSE_FONT" "$cache/DMSans-OFL.txt"
echo "DM Sans fonts cached in $cache"
