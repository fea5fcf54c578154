#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, and the installed programs run from there.
#
# The install runs with DESTDIR set to a staging directory first, so that a file meant for
# outside the prefix (/etc, say) is caught in the staging tree instead of being written there;
# the staged prefix is then moved to where the prefix says, and run: bchtool finds its drawing
# module through ../lib/bchtool (this build's compiled-in directory is elsewhere), a bchtool
# without its module names the places it looked in, and the window, started through the
# bin/bchbench link from another directory, reads the settings linked beside it, the matrix by
# its full path, and writes rom.asm in the directory it was started from.
# Given the Python module's directory under the prefix and a Python, the module is imported from
# there and decodes.
#   install_tree_test.sh BUILD_DIR WORK_DIR VERSION COMPILED_IN_MODULE_DIR [PYTHON_DIR PYTHON]
set -euo pipefail
build=$1 work=$2 version=$3 compiled_in=$4 python_dir=${5:-} python=${6:-}
module=libbchtool_drawing.so
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)
prefix=$work/prefix stage=$work/stage

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    exit 1
}
mv "$stage$prefix" "$prefix"
# What is left in the staging tree besides the directories leading to the prefix was written
# outside it.
outside=$(find "$stage" -mindepth 1 | while read -r path; do
    case "$stage$prefix" in "$path"/*) ;; *) echo "${path#"$stage"}" ;; esac
done)
if [ -n "$outside" ]; then
    echo "FAIL: the install wrote outside its prefix $prefix:" $outside >&2
    exit 1
fi

for file in bin/bchtool lib/bchtool/$module lib/bchbench/bchbench share/man/man1/bchtool.1.gz \
    share/bash-completion/completions/bchtool share/bchbench/matrix.txt \
    share/doc/bchbench/copyright etc/bchbench/quorvel.ini include/bchbench_decoder.h; do
    [ -f "$prefix/$file" ] && [ ! -L "$prefix/$file" ] || fail "$file is not installed as a file"
done
[ -x "$prefix/bin/bchtool" ] && [ -x "$prefix/lib/bchbench/bchbench" ] ||
    fail "bchtool or bchbench is not executable"
gzip -t "$prefix/share/man/man1/bchtool.1.gz" || fail "the manual page is not gzip data"
[ "$(readlink "$prefix/bin/bchbench")" = ../lib/bchbench/bchbench ] ||
    fail "bin/bchbench links to '$(readlink "$prefix/bin/bchbench")'"
[ "$(readlink "$prefix/lib/bchbench/quorvel.ini")" = "$prefix/etc/bchbench/quorvel.ini" ] ||
    fail "lib/bchbench/quorvel.ini links to '$(readlink "$prefix/lib/bchbench/quorvel.ini")'"
expected=$(printf '[Write]\r\nFileName=rom.asm\r\n[Read]\r\nFileName=%s\r\n' \
    "$prefix/share/bchbench/matrix.txt")
[ "$(cat "$prefix/etc/bchbench/quorvel.ini")" = "$expected" ] ||
    fail "the installed quorvel.ini is:" "$(cat -A "$prefix/etc/bchbench/quorvel.ini")"

# bchtool, run where it was installed: its version, and a picture drawn by the module that the
# loader's trace shows was taken from ../lib/bchtool.
matrix=$prefix/share/bchbench/matrix.txt
[ "$("$prefix/bin/bchtool" --version)" = "bchtool $version" ] ||
    fail "bchtool --version prints '$("$prefix/bin/bchtool" --version)'"
status=0
LD_DEBUG=libs QT_QPA_PLATFORM=offscreen "$prefix/bin/bchtool" compare "$matrix" \
    --map "$work/map.png" >"$work/compare.out" 2>"$work/compare.trace" || status=$?
[ "$status" -le 1 ] || fail "bchtool compare --map exited with $status:" "$(cat "$work/compare.trace")"
grep -qF "$prefix/lib/bchtool/$module" "$work/compare.trace" ||
    fail "the drawing module was not loaded from $prefix/lib/bchtool"
[ "$(head -c 8 "$work/map.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "map.png is not a PNG file"

# A C decoder function written against the installed header, judged by the installed bchtool on a
# slice: it flags every block, so it agrees only where the reference flags.
cat >"$work/flag_all.c" <<'EOF_C'
#include <bchbench_decoder.h>
BCHBENCH_DECODER(flag_all) {
    (void)received;
    (void)corrected;
    return BCHBENCH_UNCORRECTABLE;
}
EOF_C
if cc -shared -fPIC -Wall -Wextra -Werror -I"$prefix/include" "$work/flag_all.c" \
    -o "$work/flag_all.so" 2>"$work/flag_all.err"; then
    status=0
    "$prefix/bin/bchtool" compare "$matrix" --c-library "$work/flag_all.so" --symbol flag_all \
        --slice 0000000000000000 >"$work/flag_all.out" 2>&1 || status=$?
    [ "$status" = 1 ] && grep -q '^3 uncorrectable .* 0$' "$work/flag_all.out" ||
        fail "compare --c-library on the installed header's decoder exited with $status:" \
            "$(cat "$work/flag_all.out")"
else
    fail "a decoder does not compile against the installed header: $(cat "$work/flag_all.err")"
fi

# A bchtool alone, with no module beside it or in ../lib/bchtool: the refusal names the places.
if [ -e "$compiled_in/$module" ]; then
    echo "$compiled_in/$module exists: a bchtool without its module is not checked"
else
    mkdir -p "$work/alone/bin"
    cp "$prefix/bin/bchtool" "$work/alone/bin/"
    status=0
    "$work/alone/bin/bchtool" compare "$matrix" --map "$work/alone/map.png" \
        >/dev/null 2>"$work/alone/err" || status=$?
    message="bchtool: no picture can be drawn: the drawing module $module is missing (looked in"
    message+=" $work/alone/bin, $work/alone/lib/bchtool and $compiled_in)"
    [ "$status" -eq 2 ] && [ "$(cat "$work/alone/err")" = "$message" ] ||
        fail "a bchtool without its module exited with $status:" "$(cat "$work/alone/err")"
fi

# The window, through its link, from a directory of its own; it has no command line and runs
# until closed, so it is stopped once its listing is there. The listing is the one bchtool
# writes from the same matrix.
mkdir -p "$work/start"
(cd "$work/start" && exec env QT_QPA_PLATFORM=offscreen "$prefix/bin/bchbench") \
    >"$work/window.log" 2>&1 &
window=$!
trap 'kill "$window" 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
    [ -e "$work/start/rom.asm" ] && break
    kill -0 "$window" 2>/dev/null || break
    sleep 0.1
done
kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
trap - EXIT
if [ -e "$work/start/rom.asm" ]; then
    "$prefix/bin/bchtool" listing "$matrix" "$work/listing.asm"
    cmp -s "$work/start/rom.asm" "$work/listing.asm" ||
        fail "the window's rom.asm differs from bchtool listing's"
else
    fail "the window wrote no rom.asm where it was started:" "$(cat "$work/window.log")"
fi
[ ! -e "$prefix/lib/bchbench/rom.asm" ] || fail "the window wrote rom.asm beside itself"

# The Python module, imported from the prefix alone.
if [ -n "$python_dir" ]; then
    imported=$(cd "$work" && PYTHONPATH=$prefix/$python_dir "$python" -c '
import bchbench, numpy
corrected, reports = bchbench.reference_decoder().decode(numpy.array([0, 1, 3, 7], dtype=numpy.uint32))
print(bchbench.__file__, corrected.tolist(), reports.tolist())') ||
        fail "the installed Python module does not import"
    [ "$imported" = "$prefix/$python_dir/bchbench/__init__.py [0, 0, 0, 7] [0, 1, 2, 3]" ] ||
        fail "the installed Python module printed '$imported'"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed under $prefix: bchtool, its module, the window and their files work from there"
