#!/usr/bin/env bash
# The Debian packages made by CPack from the built tree, split as bchtool, bchtool-drawing,
# bchbench and bchbench-dev: their control data (the Depends that dpkg-shlibdeps found plus the
# font; bchtool free of Qt; the settings as a conffile), their files and links, and bchtool run
# from the packages unpacked into a scratch root (dpkg-deb -x, nothing installed):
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
# The packages by name: each of its files, and the names in its Depends.
declare -A deb
for file in "$work"/out/*.deb; do deb[$(dpkg-deb -f "$file" Package)]=$file; done
expected=(bchtool bchtool-drawing bchbench bchbench-dev)
[ -n "$python_dir" ] && expected+=(python3-bchbench)
[ "$(printf '%s\n' "${!deb[@]}" | sort)" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || {
    echo "FAIL: cpack made the packages" "${!deb[@]}" "where" "${expected[@]}" "were expected" >&2
    exit 1
}
depends_of() { dpkg-deb -f "${deb[$1]}" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//'; }
for package in "${expected[@]}"; do
    [ "$(dpkg-deb -f "${deb[$package]}" Version)" = "$version" ] ||
        fail "$package's Version is not $version"
done
# bchtool needs libc and libstdc++ only; Qt comes with the drawing module and the window.
for package in libc6 libstdc++6; do
    depends_of bchtool | grep -qxF "$package" || fail "bchtool's Depends lacks $package"
done
! depends_of bchtool | grep -qi qt || fail "bchtool depends on Qt:" $(depends_of bchtool)
[ "$(dpkg-deb -f "${deb[bchtool]}" Suggests)" = "bchtool-drawing, iverilog, yosys, verilator" ] ||
    fail "bchtool suggests '$(dpkg-deb -f "${deb[bchtool]}" Suggests)'"
for package in libqt6core6 libqt6gui6 libqt6svg6 fonts-dejavu-core bchtool; do
    depends_of bchtool-drawing | grep -qxF "$package" || fail "bchtool-drawing's Depends lacks $package"
done
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    depends_of bchbench | grep -qxF "$package" || fail "bchbench's Depends lacks $package"
done
[ "$(dpkg-deb -I "${deb[bchbench]}" conffiles)" = /etc/bchbench/quorvel.ini ] ||
    fail "bchbench's conffiles are '$(dpkg-deb -I "${deb[bchbench]}" conffiles)'"

# Every path under /usr or /etc, each file in its package, the settings' link as the installed
# system needs it.
root=$work/root
for package in "${!deb[@]}"; do
    listing=$(dpkg-deb -c "${deb[$package]}")
    outside=$(awk '{ print $6 }' <<<"$listing" | grep -vE '^\./((usr|etc)(/|$)|$)' || true)
    [ -z "$outside" ] || fail "$package holds paths outside /usr and /etc:" $outside
    mkdir -p "$root/$package"
    dpkg-deb -x "${deb[$package]}" "$root/$package"
    for file in copyright changelog.gz; do
        [ -f "$root/$package/usr/share/doc/$package/$file" ] || fail "$package has no $file"
    done
    dpkg-deb -x "${deb[$package]}" "$root/all"
done
grep -qF -- ' ./usr/lib/bchbench/quorvel.ini -> /etc/bchbench/quorvel.ini' \
    <<<"$(dpkg-deb -c "${deb[bchbench]}")" || fail "bchbench has no link to its settings"
for entry in bchtool:usr/bin/bchtool bchtool:usr/share/man/man1/bchtool.1.gz \
    bchtool:usr/share/bash-completion/completions/bchtool \
    bchtool-drawing:usr/lib/bchtool/libbchtool_drawing.so \
    bchbench:usr/lib/bchbench/bchbench bchbench:usr/bin/bchbench \
    bchbench:usr/share/bchbench/matrix.txt bchbench:usr/share/man/man1/bchbench.1.gz \
    bchbench:usr/share/applications/bchbench.desktop bchbench:etc/bchbench/quorvel.ini \
    bchbench-dev:usr/include/bchbench_decoder.h; do
    [ -f "$root/${entry%%:*}/${entry#*:}" ] || fail "${entry%%:*} has no file /${entry#*:}"
done
grep -q 'License: Expat' "$root/bchtool/usr/share/doc/bchtool/copyright" ||
    fail "the copyright file gives no licence"
expected=$(printf '[Write]\r\nFileName=rom.asm\r\n[Read]\r\nFileName=matrix.txt\r\n')
[ "$(cat "$root/bchbench/etc/bchbench/quorvel.ini")" = "$expected" ] ||
    fail "the package's quorvel.ini is:" "$(cat -A "$root/bchbench/etc/bchbench/quorvel.ini")"
root=$root/all

bchtool=$root/usr/bin/bchtool
[ "$("$bchtool" --version | head -1)" = "bchtool $version" ] ||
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
    python_deb=("${deb[python3-bchbench]}")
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
        outside=$(cd "$python_root" && find . -type f | grep -vF -e "./usr/$python_dir/bchbench/" \
            -e "./usr/$python_dir/bchbench-$version.dist-info/" -e ./usr/share/doc/python3-bchbench/ ||
            true)
        [ -z "$outside" ] || fail "python3-bchbench holds files outside the module:" $outside
        imported=$(cd "$work" && PYTHONPATH=$python_root/usr/$python_dir "$python" -c \
            'import importlib.metadata as m, bchbench
print(bchbench.__file__, bchbench.Code.preset("golay-24-12").minimum_distance, m.version("bchbench"), bchbench.__version__)') ||
            fail "the module of python3-bchbench does not import"
        [ "$imported" = "$python_root/usr/$python_dir/bchbench/__init__.py 8 $version $version" ] ||
            fail "the module of python3-bchbench printed '$imported'"
    else
        fail "cpack made no python3-bchbench package"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "packages:" "${!deb[@]}"
