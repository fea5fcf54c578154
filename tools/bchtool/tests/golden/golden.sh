#!/usr/bin/env bash
# Runs every case of cases.txt with BCHTOOL and compares what it printed and wrote with the
# expected outputs in expected/, or with --update writes them there.
#   golden.sh BCHTOOL SOURCE_DIR WORK_DIR [--update]
set -euo pipefail
bchtool=$(realpath "$1") source=$(realpath "$2") work=$3 update=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected
rm -rf "$work" && mkdir -p "$work/inputs" "$work/actual"

inputs=$work/inputs
cp "$source/app/data/matrix.txt" "$source"/examples/*.txt "$inputs/"
printf '%s\n' 000000 1FFFFF 12345 0ABCDE 100000 > "$inputs/data.txt"
printf '%s\n' 0 5 A F > "$inputs/hamming-data.txt"
# Blocks of weight 0 to 4 errors around a code block, as a pager receives them.
printf '%s\n' 00000000 80000000 C0000000 E0000000 F0000000 923457F6 7A89C197 7CD215D8 \
    FFFFFFFF 00000003 > "$inputs/blocks.txt"
printf '%s\n' 00000000 XYZ 123456789 80000000 > "$inputs/bad-blocks.txt"
# ROM images to judge: the window's listing, and the ROM with one entry of DecROM_A altered.
"$bchtool" listing "$inputs/matrix.txt" "$inputs/window-rom.asm" >/dev/null
"$bchtool" rom "$inputs/matrix.txt" "$inputs/wrong-rom.bin" --format bin >/dev/null
printf '\x03' | dd of="$inputs/wrong-rom.bin" bs=1 seek=15 conv=notrunc status=none

while read -r name arguments; do
    [[ -z $name || $name == \#* ]] && continue
    run=$work/run/$name
    mkdir -p "$run"
    cp "$inputs"/* "$run/"
    before=$(ls "$run")
    status=0
    # shellcheck disable=SC2086 # the arguments are words without quoting
    (cd "$run" && "$bchtool" $arguments >"$work/stdout" 2>"$work/stderr") || status=$?
    out=$work/actual/$name
    mkdir -p "$out"
    mv "$work/stdout" "$out/stdout"
    mv "$work/stderr" "$out/stderr"
    echo "$status" >"$out/status"
    for file in $(ls "$run"); do
        if ! grep -qxF "$file" <<<"$before" || ! cmp -s "$run/$file" "$inputs/$file"; then
            cp "$run/$file" "$out/file.$file"
        fi
    done
done <"$here/cases.txt"

if [[ $update == --update ]]; then
    rm -rf "$expected"
    cp -r "$work/actual" "$expected"
    echo "golden outputs written to $expected"
    exit 0
fi
if ! diff -r "$expected" "$work/actual" >"$work/diff"; then
    head -c 20000 "$work/diff"
    echo "bchtool's outputs differ from tools/bchtool/tests/golden/expected (whole diff: $work/diff);"
    echo "a change of output is a decision: update with golden.sh BCHTOOL SOURCE_DIR WORK_DIR --update"
    exit 1
fi
echo "every output as expected"
