#!/usr/bin/env bash
# The Debian package made by CPack from the built tree: its control data (the Depends that
# dpkg-shlibdeps found plus the font, the settings as a conffile), its files and links, and
# bchtool run from the package unpacked into a scratch root (dpkg-deb -x, nothing installed):
# there it is not at its compiled-in prefix and finds its drawing module through ../lib/bchtool.
# Given the Python module's directory under the prefix and a Python, also the package
# python3-bchbench beside it: its Depends, its files, and the module imported from it.
#   deb_package_test.sh BUILD_DIR WORK_DIR VERSION [PYTHON_DIR PYTHON]
set -euo pipefail
build=$1 work=$2 version=$3 python_dir=${4:-} python=${5:-}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd -P)

# CPack installs the built files (its preinstall step only checks that the tree is built).
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    exit 1
}
debs=("$work"/out/bchbench_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "FAIL: cpack made no single bchbench .deb:" "$work"/out/*.deb >&2
    exit 1
}
deb=${debs[0]}
expected_debs=1
if [ -n "$python_dir" ]; then
    expected_debs=2
fi
all_debs=("$work"/out/*.deb)
[ ${#all_debs[@]} -eq "$expected_debs" ] ||
    fail "cpack made ${#all_debs[@]} packages where $expected_debs were expected:" "${all_debs[@]}"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bchbench ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
# The whole listing is read first: grep -q on a pipe stops at its match, and the writer's SIGPIPE
# would fail the pipeline under pipefail.
grep -q '^ Depends: ' <<<"$(dpkg-deb -I "$deb")" || fail "dpkg-deb -I lists no Depends"
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-dejavu-core; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = /etc/bchbench/quorvel.ini ] ||
    fail "the conffiles are '$(dpkg-deb -I "$deb" conffiles)'"

# Every path under /usr or /etc, the links as the installed system needs them.
listing=$(dpkg-deb -c "$deb")
outside=$(awk '{ print $6 }' <<<"$listing" | grep -vE '^\./((usr|etc)(/|$)|$)' || true)
[ -z "$outside" ] || fail "the package holds paths outside /usr and /etc:" $outside
for entry in './usr/bin/bchbench -> ../lib/bchbench/bchbench' \
    './usr/lib/bchbench/quorvel.ini -> /etc/bchbench/quorvel.ini'; do
    grep -qF -- " $entry" <<<"$listing" || fail "the package has no link $entry"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/bchtool usr/lib/bchtool/libbchtool_drawing.so usr/lib/bchbench/bchbench \
    usr/share/bchbench/matrix.txt usr/share/man/man1/bchtool.1.gz \
    usr/share/bash-completion/completions/bchtool etc/bchbench/quorvel.ini \
    usr/include/bchbench_decoder.h; do
    [ -f "$root/$file" ] || fail "the package has no file /$file"
done
grep -q bchbench "$root/usr/share/doc/bchbench/copyright" ||
    fail "the copyright file does not name the project"
expected=$(printf '[Write]\r\nFileName=rom.asm\r\n[Read]\r\nFileName=/usr/share/bchbench/matrix.txt\r\n')
[ "$(cat "$root/etc/bchbench/quorvel.ini")" = "$expected" ] ||
    fail "the package's quorvel.ini is:" "$(cat -A "$root/etc/bchbench/quorvel.ini")"

bchtool=$root/usr/bin/bchtool
[ "$("$bchtool" --version)" = "bchtool $version" ] ||
    fail "bchtool --version prints '$("$bchtool" --version)'"
status=0
"$bchtool" compare "$root/usr/share/bchbench/matrix.txt" >"$work/compare.out" 2>&1 || status=$?
# The verdict on the reference matrix is the matrix's business; the command must run and report.
[ "$status" -le 1 ] && grep -q '^Verdict: ' "$work/compare.out" ||
    fail "bchtool compare exited with $status:" "$(cat "$work/compare.out")"
status=0
LD_DEBUG=libs QT_QPA_PLATFORM=offscreen "$bchtool" compare "$root/usr/share/bchbench/matrix.txt" \
    --map "$work/map.png" >/dev/null 2>"$work/map.trace" || status=$?
[ "$status" -le 1 ] || fail "bchtool compare --map exited with $status:" "$(cat "$work/map.trace")"
grep -qF "$root/usr/lib/bchtool/libbchtool_drawing.so" "$work/map.trace" ||
    fail "the drawing module was not loaded from the unpacked package's /usr/lib/bchtool"
[ -f "$work/map.png" ] && [ "$(head -c 8 "$work/map.png" | od -An -tx1 | tr -d ' \n')" = \
    89504e470d0a1a0a ] || fail "map.png is missing or not a PNG file"

# The Python module, in a package of its own that needs Python and numpy, and nothing of bchbench.
if [ -n "$python_dir" ]; then
    ! grep -qF "/$python_dir" <<<"$listing" || fail "the package bchbench holds the Python module"
    python_deb=("$work"/out/python3-bchbench_*.deb)
    if [ -f "${python_deb[0]}" ]; then
        python_depends=$(dpkg-deb -f "${python_deb[0]}" Depends)
        [ "$(dpkg-deb -f "${python_deb[0]}" Version)" = "$version" ] ||
            fail "python3-bchbench's Version is not $version"
        python_names=$(tr ',' '\n' <<<"$python_depends" | sed 's/^ *//; s/[ (].*//')
        for package in python3 python3-numpy libc6 libstdc++6; do
            grep -qxF "$package" <<<"$python_names" ||
                fail "python3-bchbench's Depends lacks $package: $python_depends"
        done
        ! grep -qxF bchbench <<<"$python_names" || fail "python3-bchbench depends on bchbench"
        python_root=$work/python-root
        dpkg-deb -x "${python_deb[0]}" "$python_root"
        outside=$(cd "$python_root" && find . -type f | grep -vF "./usr/$python_dir/bchbench/" || true)
        [ -z "$outside" ] || fail "python3-bchbench holds files outside the module:" $outside
        imported=$(cd "$work" && PYTHONPATH=$python_root/usr/$python_dir "$python" -c \
            'import bchbench; print(bchbench.__file__, bchbench.Code.preset("golay-24-12").minimum_distance)') ||
            fail "the module of python3-bchbench does not import"
        [ "$imported" = "$python_root/usr/$python_dir/bchbench/__init__.py 8" ] ||
            fail "the module of python3-bchbench printed '$imported'"
    else
        fail "cpack made no python3-bchbench package"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): Depends: $depends"
