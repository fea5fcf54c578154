#!/usr/bin/env bash
# The packages as a Debian developer checks them before an upload: lintian at -E --pedantic with
# no error or warning, hardening-check on every ELF file, desktop-file-validate on the menu entry;
# then every package installed into a scratch root (dpkg --root, maintainer scripts run outside a
# chroot with DPKG_ROOT set), the Python module byte-compiled there, bchtool's package free of Qt,
# and everything purged again with nothing left behind.
#   packaging/check-debs.sh DEB_DIR WORK_DIR
set -euo pipefail
debs_dir=$(realpath "$1")
work=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
debs=("$debs_dir"/*.deb)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
for expected in bchtool bchtool-drawing bchbench bchbench-dev python3-bchbench; do
    printf '%s\n' "${names[@]}" | grep -qxF "$expected" || fail "no package $expected in $debs_dir"
done

# lintian: the one tag kept, executable-in-usr-lib (experimental, shown by -E), is the window's
# private executable, which reads its settings beside itself; users start it through
# /usr/bin/bchbench.
lintian -E --pedantic --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 ||
    fail "lintian:" "$(grep -v 'root privileges' "$work/lintian.log")"
grep -v 'root privileges' "$work/lintian.log" | grep -v '^X: bchbench: executable-in-usr-lib ' |
    grep -E '^[EWIPX]: ' && fail "lintian reports tags beyond the one kept"

unpacked=$work/unpacked
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
# dpkg-buildflags of Debian 12 gives no -fcf-protection, so control-flow protection is not asked.
elves=0
while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
        elves=$((elves + 1))
        hardening-check --nocfprotection --quiet "$file" >>"$work/hardening.log" 2>&1 ||
            fail "hardening-check ${file#"$unpacked"}:" "$(hardening-check --nocfprotection "$file")"
    fi
done < <(find "$unpacked" -type f -print0)
[ "$elves" -ge 4 ] || fail "only $elves ELF files in the packages"
desktop-file-validate "$unpacked/usr/share/applications/bchbench.desktop" ||
    fail "desktop-file-validate refuses bchbench.desktop"

# bchtool needs no Qt: neither its Depends nor the libraries it loads at start name one.
bchtool_deb=$(printf '%s\n' "${debs[@]}" | grep '/bchtool_')
depends=$(dpkg-deb -f "$bchtool_deb" Depends)
! grep -qi 'qt' <<<"$depends" || fail "bchtool depends on Qt: $depends"
! ldd "$unpacked/usr/bin/bchtool" | grep -qi 'libqt' || fail "bchtool links Qt"

# Installed into a scratch root and purged again.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() {
    dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
        --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1
}
dpkg_root -i "${debs[@]}" || fail "dpkg -i:" "$(cat "$work/dpkg.log")"
python_dir=$(find "$root/usr/lib" -path '*/dist-packages/bchbench' -type d | head -1)
[ -n "$python_dir" ] && compgen -G "$python_dir/__pycache__/*.pyc" >/dev/null ||
    fail "the Python module was not byte-compiled on install"
version=$(dpkg-deb -f "${debs[0]}" Version)
imported=$(PYTHONPATH=$(dirname "$python_dir") /usr/bin/python3 -c \
    'import importlib.metadata as m, bchbench; print(m.version("bchbench"), bchbench.__version__)') ||
    fail "the installed module does not import"
[ "$imported" = "$version $version" ] || fail "the module's versions are '$imported', not $version"
"$root/usr/bin/bchbench" --version | grep -qx "bchbench $version" ||
    fail "the installed launcher's --version: $("$root/usr/bin/bchbench" --version)"

dpkg_root --purge "${names[@]}" || fail "dpkg --purge:" "$(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' \
    -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || fail "left after purge:" $left

[ "$failures" -eq 0 ] || exit 1
echo "packages checked: ${names[*]}"
