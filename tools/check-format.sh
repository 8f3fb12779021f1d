#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it; `make format` rewrites them. With a file list as arguments, checks those.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path './.git' -prune -o \
                            \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some files are not formatted: run 'make format'." >&2
  exit 1
fi
