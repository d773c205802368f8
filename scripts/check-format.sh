#!/usr/bin/env bash
# Checks that our C++ sources follow .clang-format; lists every file that does not and fails.
#
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files in place
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

formatter="${CLANG_FORMAT:-clang-format}"
command -v "$formatter" >/dev/null || { echo "check-format: $formatter is not installed (scripts/setup.sh --deps-only)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]})); then
    printf 'Not formatted: %s\n' "${unformatted[@]}" >&2
    echo "Run scripts/check-format.sh --fix to format them." >&2
    exit 1
fi
echo "All ${#files[@]} sources are formatted."
