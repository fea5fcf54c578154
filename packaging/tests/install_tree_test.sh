#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, and the installed programs run from there.
#
# The install runs with DESTDIR set to a staging directory first, so that a file meant for
# outside the prefix (/etc, say) is caught in the staging tree instead of being written there;
# the staged prefix is then moved to where the prefix says, and run: bchtool finds its drawing
# module through ../lib/bchtool (this build's compiled-in directory is elsewhere), a bchtool
# without its module names the places it looked in, and the window, started through the
# launcher bin/bchbench, reads the settings linked beside it and takes the matrix and the listing
# in the user's bench directory ($XDG_DATA_HOME/bchbench), or where --matrix and --listing say.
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

for file in bin/bchtool bin/bchbench lib/bchtool/$module lib/bchbench/bchbench \
    share/man/man1/bchtool.1.gz share/man/man1/bchbench.1.gz \
    share/bash-completion/completions/bchtool share/bchbench/matrix.txt \
    share/applications/bchbench.desktop share/icons/hicolor/scalable/apps/bchbench.svg \
    share/doc/bchtool/copyright share/doc/bchbench/copyright share/doc/bchbench/changelog.gz \
    etc/bchbench/quorvel.ini include/bchbench_decoder.h; do
    [ -f "$prefix/$file" ] && [ ! -L "$prefix/$file" ] || fail "$file is not installed as a file"
done
[ -x "$prefix/bin/bchtool" ] && [ -x "$prefix/lib/bchbench/bchbench" ] &&
    [ -x "$prefix/bin/bchbench" ] || fail "bchtool, bchbench or its launcher is not executable"
gzip -t "$prefix/share/man/man1/bchtool.1.gz" "$prefix/share/man/man1/bchbench.1.gz" ||
    fail "a manual page is not gzip data"
[ "$(readlink "$prefix/lib/bchbench/quorvel.ini")" = "$prefix/etc/bchbench/quorvel.ini" ] ||
    fail "lib/bchbench/quorvel.ini links to '$(readlink "$prefix/lib/bchbench/quorvel.ini")'"
expected=$(printf '[Write]\r\nFileName=rom.asm\r\n[Read]\r\nFileName=matrix.txt\r\n')
[ "$(cat "$prefix/etc/bchbench/quorvel.ini")" = "$expected" ] ||
    fail "the installed quorvel.ini is:" "$(cat -A "$prefix/etc/bchbench/quorvel.ini")"

# bchtool, run where it was installed: its version, and a picture drawn by the module that the
# loader's trace shows was taken from ../lib/bchtool.
matrix=$prefix/share/bchbench/matrix.txt
[ "$("$prefix/bin/bchtool" --version | head -1)" = "bchtool $version" ] ||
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

# The launcher, without a display: its help and version.
launcher=$prefix/bin/bchbench
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$launcher" --help) ||
    fail "bchbench --help failed"
grep -q -- '--matrix FILE' <<<"$help" && grep -q -- '--listing FILE' <<<"$help" ||
    fail "bchbench --help names no --matrix or --listing:" "$help"
[ "$(env -u DISPLAY "$launcher" -V | head -1)" = "bchbench $version" ] ||
    fail "bchbench -V prints '$(env -u DISPLAY "$launcher" -V)'"
status=0
"$launcher" --colour >/dev/null 2>"$work/wrong-use.err" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown argument '--colour'" "$work/wrong-use.err" ||
    fail "bchbench --colour exited with $status:" "$(cat "$work/wrong-use.err")"

# The window through the launcher, started with ARGS... in XDG_DATA_HOME=$work/data and stopped
# once LISTING is there (it has no command line of its own and runs until closed); the listing
# must be the one bchtool writes from MATRIX.
#   window_writes LISTING MATRIX ARGS...
window_writes() {
    local listing=$1 matrix=$2
    shift 2
    rm -f "$listing"
    (cd "$work/start" && exec env XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
        "$launcher" "$@") >"$work/window.log" 2>&1 &
    local window=$!
    trap 'kill "$window" 2>/dev/null || true' EXIT
    for _ in $(seq 1 300); do
        [ -s "$listing" ] && break
        kill -0 "$window" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.2  # the listing is renamed into place whole; give the window its last write
    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    trap - EXIT
    if [ -e "$listing" ]; then
        "$prefix/bin/bchtool" listing "$matrix" "$work/listing.asm"
        cmp -s "$listing" "$work/listing.asm" ||
            fail "the window's $listing differs from bchtool listing's of $matrix"
        grep -qF "the ROM listing is written to $listing" "$work/window.log" ||
            fail "the launcher did not say where the listing goes:" "$(cat "$work/window.log")"
    else
        fail "the window ($*) wrote no $listing:" "$(cat "$work/window.log")"
    fi
}
mkdir -p "$work/start" "$work/elsewhere"
# By default: the reference matrix, the listing in the user's bench directory.
window_writes "$work/data/bchbench/rom.asm" "$matrix"
[ ! -e "$work/start/rom.asm" ] && [ ! -e "$prefix/lib/bchbench/rom.asm" ] ||
    fail "the window wrote rom.asm outside the user's bench directory"
# Another matrix (the reference's check rows in reverse order: another ROM) and listing.
awk '/^;/ { print; next } { rows[++n] = $0 } END { for (i = n; i >= 1; i--) print rows[i] }' \
    "$matrix" >"$work/elsewhere/reversed.txt"
window_writes "$work/elsewhere/my.asm" "$work/elsewhere/reversed.txt" \
    --matrix "$work/elsewhere/reversed.txt" --listing "$work/elsewhere/my.asm"
[ "$(readlink "$work/data/bchbench/matrix.txt")" = "$work/elsewhere/reversed.txt" ] ||
    fail "the bench directory's matrix.txt links to '$(readlink "$work/data/bchbench/matrix.txt")'"
# And back to the defaults: the link to the earlier listing is gone.
window_writes "$work/data/bchbench/rom.asm" "$matrix"
[ ! -L "$work/data/bchbench/rom.asm" ] || fail "rom.asm still links to an earlier listing"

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
