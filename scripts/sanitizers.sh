#!/usr/bin/env bash
# Builds the test binaries (and only those, with the plug-ins and tools they run) with sanitizers, each
# kind in its own build directory, and runs them.
#
#   scripts/sanitizers.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer: the unit tests, the host
#                                and conformance suites (a quarter of their rounds), the fuzz targets, and
#                                the editor opened through the hosted plug-ins (label hosting, in xvfb-run)
#   scripts/sanitizers.sh tsan   ThreadSanitizer: the concurrency tests and the update checker's worker
#   scripts/sanitizers.sh rtsan  RealtimeSanitizer (clang-22): the tests that process audio, directly and
#                                through the plug-ins as the host and conformance suites load them
#
# Any report fails the run. Findings inside the framework that are known and not ours are listed, each
# with its reason, in tests/sanitizers/. Build directories: build-asan, build-tsan and build-rtsan next to build/,
# or KESTRION_SANITIZER_BUILD_DIR. For a look at one suite, KESTRION_SANITIZER_TARGETS (a regular expression
# over target names) narrows what is built and KESTRION_SANITIZER_TESTS (one over test names) what runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-}"
build="${KESTRION_SANITIZER_BUILD_DIR:-$here/build-$kind}"
jobs="${KESTRION_JOBS:-$(nproc)}"
known="$here/tests/sanitizers"

case "$kind" in
    asan)
        flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
        # The tests that need the sanitized plug-ins, tools and test programs, and nothing else.
        wanted='_tests$|_fuzz$|^kestrion_fuzz_|^kestrion-render$|^kestrion-manifest$|^kestrion_loudness_probe$|^kestrion_editor_hosting$'
        selection=()
        # The editor in the hosted plug-ins is the one window test worth a sanitizer: it opens and closes
        # the editor while audio runs, where leaks and use after free would hide.
        windows=(-L hosting)
        # New memory is filled with zeros rather than ASan's usual pattern: text readers run on over zeros,
        # so a length that reaches past the data ends in the red zone, where ASan sees it.
        # GCC 12's runtime takes a dynamic TLS block that happens to start 16 bytes into a page for an old
        # glibc's block with a header, reads a bogus range from before it, and the leak checker's tracer then
        # crashes at exit ("Tracer caught signal 11", once in a run of 286 test programs, after its test had
        # passed). Not intercepting __tls_get_addr avoids that; leaks are still found.
        export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:malloc_fill_byte=0:intercept_tls_get_addr=0:suppressions=$known/asan.supp"
        export LSAN_OPTIONS="suppressions=$known/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$known/ubsan.supp"
        ;;
    tsan)
        flags="-fsanitize=thread"
        wanted='^kestrion_concurrency_tests$|^kestrion_core_tests$|^kestrion_voice_tests$|^kestrion_update_checker_tests$'
        selection=(-R '^concurrency\.|^voice\.DelayCache|^voice\.VoiceWorker|^core\..*AnotherThread|^update\.checker\.worker$')
        windows=()
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$known/tsan.supp"
        ;;
    rtsan)
        # Every allocation, lock or system call made under a function marked KSTN_NONBLOCKING (the
        # processor's processBlock) is a finding. The plug-ins carry the instrumentation, the test programs
        # that load them the runtime. The compiler is only read when the build directory is configured.
        export CC=clang-22 CXX=clang++-22
        # JUCE 7.0.5 declares a constructor template (AudioPluginInstance) whose body clang 19 and newer
        # reject although nothing instantiates it; parsing template bodies only when instantiated skips it.
        flags="-fsanitize=realtime -fno-omit-frame-pointer -fdelayed-template-parsing -Wno-delayed-template-parsing-in-cxx20"
        wanted='^kestrion_realtime_tests$|^kestrion_host_tests$|^kestrion_conformance_tests$|^kestrion_concurrency_tests$'
        selection=(-R '^realtime\.|^host\.|^conformance\.|^concurrency\.')
        windows=()
        export RTSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
        ;;
    *)
        echo "usage: $0 asan|tsan|rtsan" >&2
        exit 2
        ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    # -O1 keeps the build quick and the runs reasonably fast; -g1 gives line numbers in reports. Warnings
    # differ between optimisation levels, so only the normal build treats them as errors.
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
        "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" "-DCMAKE_MODULE_LINKER_FLAGS=$flags" \
        -DKESTRION_CONFORMANCE_SHORT=ON -DKESTRION_WARNINGS_AS_ERRORS=OFF "-DCMAKE_PROJECT_INCLUDE=$here/cmake/SanitizerBuild.cmake" >/dev/null
fi

empty=error
if [ -n "${KESTRION_SANITIZER_TESTS:-}" ]; then
    selection=(-R "$KESTRION_SANITIZER_TESTS")
    empty=ignore # a narrowed run may leave one of the two groups below empty
fi
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([^ :]*\): .*/\1/p' |
    grep -E "$wanted" | grep -E "${KESTRION_SANITIZER_TARGETS:-.}")
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# The editor's GUI tests (label gui) run once, in the normal build; the window tests chosen above run
# here instead, one at a time, as they share one X server.
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=$empty -j "$jobs" -LE gui "${selection[@]}" || status=1
if [ ${#windows[@]} -gt 0 ]; then
    ctest --test-dir "$build" --output-on-failure --no-tests=$empty "${windows[@]}" "${selection[@]}" || status=1
fi
exit $status
