#!/usr/bin/env bash
# Builds the Debian package from the install (prefix /usr) and prints its path:
#   dist/Kestrion-<version>-linux-<machine>.deb   (the name the update checker downloads)
# Depends comes from the binaries (dpkg-shlibdeps); lintian's overrides ship in the package.
# KESTRION_BUILD_DIR picks the build folder (default build/), KESTRION_DIST the output folder (default dist/).
set -euo pipefail
umask 022
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRION_BUILD_DIR:-$here/build}"
dist="${KESTRION_DIST:-$here/dist}"
package=vantrel-kestrion
maintainer="Brindlewick <support@brindlewick.com>"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
command -v help2man >/dev/null || { echo "package.sh: help2man is missing (scripts/setup.sh --deps-only installs it)" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target KestrionEffect_VST3 KestrionEffect_LV2 KestrionEffect_Standalone \
    kestrion-render kestrion-render-manual >&2

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
machine="$(uname -m)"
arch="$(dpkg --print-architecture)"
# The package ships the changelog, so the version needs its section; the package's dates are its
# release date, so the same sources give the same package.
release_date="$(python3 "$here/scripts/changelog.py" "$here/CHANGELOG.md" date "$version")" || exit 1
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(date -u -d "$release_date" +%s)}"
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The layout dpkg-shlibdeps expects: the package's files in debian/PACKAGE beside debian/control.
root="$work/src/debian/$package"
mkdir -p "$root"
chmod 755 "$root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >&2

# Stripped as Debian's own packages are (dh_strip): symbols out, the dynamic entry points kept.
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q 'shared object'; then
        strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
    elif file -b "$file" | grep -q '^ELF'; then
        strip --remove-section=.comment --remove-section=.note "$file"
    fi
done < <(find "$root" -type f -print0)

doc="$root/usr/share/doc/$package"
python3 "$here/scripts/changelog.py" "$here/CHANGELOG.md" debian "$package" "$maintainer" | gzip -9n > "$doc/changelog.gz"
install -D -m 644 "$here/resources/linux/lintian-overrides" "$root/usr/share/lintian/overrides/$package"

# dpkg-shlibdeps reads the libraries' own shlibs/symbols files, so Depends follows the binaries. It finds
# the package's root by its DEBIAN folder.
mkdir -p "$root/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$work/src/debian/control"
mapfile -d '' elves < <(cd "$work/src" && find "debian/$package" -type f \( -name '*.so' -o -perm -u+x \) -print0)
depends="$(cd "$work/src" && dpkg-shlibdeps -O "${elves[@]}" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat > "$root/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://brindlewick.com/kestrion
Description: creature voice effect (VST3, LV2 plug-in and standalone app)
 Vantrel Kestrion Effect turns a spoken or sung voice into a science-fiction
 creature's voice in real time. SIZE moves pitch and throat together, METAL
 adds a ring-modulator buzz, WARBLE a pitch wobble, BABBLE plays the voice in
 short reversed pieces and SPACE puts a room or a deep-space reverb around it.
 .
 This package holds the VST3 and LV2 plug-ins for audio workstations, the
 standalone app and kestrion-render, which renders voices and whole dialogue
 libraries through the effect from the command line.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)

mkdir -p "$dist"
deb="$dist/Kestrion-$version-linux-$machine.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >&2
echo "$deb"
