#!/usr/bin/env bash
# Builds what changed and runs every test, builds and checks the Debian package, then runs the test binaries
# again under AddressSanitizer + UBSan, ThreadSanitizer and RealtimeSanitizer, each in its own build directory
# (KESTRION_SANITIZERS=off skips those for a quick local run). Prints how long each stage took.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRION_BUILD_DIR:-$here/build}"

stage() {
    local name="$1" started=$SECONDS
    shift
    "$@"
    echo "== $name: $((SECONDS - started)) s"
}

tests() {
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j "$(nproc)"
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" -LE gui
    # The tests that open windows and send real pointer and key events share one X server's focus and
    # timing, so they run one at a time. The editor inside the hosted plug-ins (label hosting) runs in the
    # AddressSanitizer stage instead, where a leak or a use after free shows; ctest -L hosting runs it here.
    ctest --test-dir "$build" --output-on-failure --no-tests=error -L gui -LE hosting
}

stage "source format" bash "$here/scripts/check-format.sh"
stage "build and tests" tests
# The Debian package, its plug-ins loaded from the unpacked package, and a release the checker acts on.
stage "package" bash "$here/tests/package/check-package.sh"
if [ "${KESTRION_SANITIZERS:-on}" != "off" ]; then
    stage "AddressSanitizer + UBSan" bash "$here/scripts/sanitizers.sh" asan
    stage "ThreadSanitizer" bash "$here/scripts/sanitizers.sh" tsan
    stage "RealtimeSanitizer" bash "$here/scripts/sanitizers.sh" rtsan
fi
