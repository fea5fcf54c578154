#!/usr/bin/env bash
# The checks CI runs beside the tests: clang-format in check mode over every C++ file, every
# library's includes following its links (scripts/check_links.py), and clang-tidy (the checks in
# .clang-tidy) over the libraries' and front ends' sources, using the compile commands of the
# build directory given (default build-ci, made by ./test.sh).
# Usage: scripts/lint.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ci}

scripts/install-deps.sh clang-format clang-tidy python3

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "clang-format: every file is formatted"

python3 scripts/check_links.py "$build"
echo "links: every library links what it includes"

# The build's compile commands carry GCC-only warnings, which clang would report as unknown.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option \
  '(files|linearcode|blockcode|matrixdecoder|pocsag|analysis|hardware|shards|children|cdecoder|hdljudge|judged|python)/src/|app/[a-z_]+\.cpp|app/settings/settings\.cpp|tools/bchtool/src/' \
  >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u
  echo "clang-tidy: findings above (whole log in $build/clang-tidy.log)"
  exit 1
}
echo "clang-tidy: no findings"
