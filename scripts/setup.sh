#!/usr/bin/env bash
# Sets up a fresh Debian machine for Vantrel Kestrion Effect: installs what the build, the tests and
# the tools need, builds everything, installs the plug-in for this user and renders the demo voice.
# Safe to run again; quiet when everything is already there.
#
#   scripts/setup.sh              everything
#   scripts/setup.sh --deps-only  only the packages
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRION_BUILD_DIR:-$here/build}"

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    # RealtimeSanitizer (scripts/sanitizers.sh rtsan) needs clang 20 or newer
    clang-22 libclang-rt-22-dev
    # JUCE and the system libraries its modules use (Debian's JUCE is unbundled)
    juce-modules-source libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libasound2-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
    # pitch shifter and signatures
    librubberband-dev libsodium-dev
    # tests and tools
    libgtest-dev libgmock-dev lilv-utils lv2-dev sordi sox espeak-ng
    # loudness measurement (EBU R128) for the renderer's --loudness and --true-peak
    libebur128-dev
    # the editor's tests run in a virtual X server with real pointer and key input
    xvfb xauth xdotool libxtst-dev
    # the editor benchmark's display with a real 60 Hz refresh rate (bench/editor/run-on-60hz-display.sh)
    xserver-xorg-core xserver-xorg-video-dummy x11-utils
    # resources/art/generate.py, which draws the editor's images, and the test that checks them
    python3-numpy python3-pil python3-fonttools
    # the desktop's opener for web pages and the presets folder
    xdg-utils
    # the update checker's tests serve manifests from a local HTTP server
    python3
    # applies the build's fixes to its copies of the framework's plug-in wrappers
    patch
    # scripts/check-format.sh
    clang-format
    # the open-source pitch-shifter plug-ins that kestrion-bench measures side by side
    rubberband-lv2 rubberband-ladspa
    # the standalone app's JACK support (headers to build; the library is loaded when the app runs) and
    # its test: a private jackd with the dummy driver, sndfile-jackplay playing into it, jack_rec recording
    jackd2 libjack-jackd2-dev sndfile-tools
    # the Debian package (scripts/package.sh: Depends, stripping, the man page made from --help), its checks
    # (lintian, desktop entry, AppStream) and the release's min_os from the binaries' glibc symbols (objdump)
    dpkg-dev binutils file help2man lintian desktop-file-utils appstream
    # the audition page's browser test and first-paint benchmark run it headless (tests/report, bench/report)
    chromium
    # a host nobody here wrote: the LV2 plug-in and its editor in jalv on a JACK server with the dummy
    # driver (tests/host/jalv_parameter_traffic.py)
    jalv
)
# The editor's fonts come from npm (scripts/fonts.sh); a Node.js that brings its own npm is kept.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The audition page's browser test drives chromium with npm's puppeteer-core, kept in the test's own folder
# (tests/report/node_modules) at the versions its lock file names; installed again only when that changes.
report_tests="$here/tests/report"
if ! cmp -s "$report_tests/package-lock.json" "$report_tests/node_modules/.kestrion-installed-lock"; then
    npm ci --prefix "$report_tests" --no-audit --no-fund --loglevel=error
    cp "$report_tests/package-lock.json" "$report_tests/node_modules/.kestrion-installed-lock"
fi

[ "${1:-}" = "--deps-only" ] && exit 0

"$here/scripts/fonts.sh"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

artefacts="$build/KestrionEffect_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vantrel Kestrion Effect.vst3" "$HOME/.lv2/Vantrel Kestrion Effect.lv2"
cp -r "$artefacts/VST3/Vantrel Kestrion Effect.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vantrel Kestrion Effect.lv2" "$HOME/.lv2/"
echo "Installed the plug-in to ~/.vst3 and ~/.lv2; the standalone app is $artefacts/Standalone/Vantrel Kestrion Effect"

mkdir -p "$here/out"
"$build/tools/render/kestrion-render" -o "$here/out/kestrion-demo.wav" 2>/dev/null
