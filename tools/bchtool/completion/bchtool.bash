# bash completion for bchtool: the commands, each command's options (help takes a command), the
# words rom's --format, --layout, encode's and decode's --order and --endian, --c-order and
# --data take, the presets of --code, and file names for the matrix, the output files and the
# pictures. The lists are those of `bchtool --help` and `bchtool COMMAND --help` (a test keeps
# them equal).
# Self-contained: it needs only bash, not the bash-completion package's helpers.

_bchtool_options() {
    case $1 in
        listing) echo "--code" ;;
        check) echo "--json --code --threads --output" ;;
        survey) echo "--json --csv --code --memory --rom --rom-b --layout --rom-format --hdl --top --ports --latency --proof-seconds --list-ports --c-library --symbol --call-seconds --call-memory --call-output --c-order --samples --threads --output" ;;
        compare) echo "--json --strict --map --brute-force --threads --code --memory --rom --rom-b --layout --rom-format --hdl --top --ports --latency --proof-seconds --list-ports --c-library --symbol --call-seconds --call-memory --call-output --c-order --samples --seed --confidence --every-block --slice --shard --partial --output" ;;
        merge) echo "--json --output" ;;
        rom) echo "--format --layout --split --code" ;;
        hdl) echo "--readmemh --module --registered --testbench --code" ;;
        curve) echo "--ebn0 --p --per-decade --csv --json --plot --ymin --code --memory --rom --rom-b --layout --rom-format --hdl --top --ports --latency --proof-seconds --list-ports --c-library --symbol --call-seconds --call-memory --call-output --c-order --samples --threads --output" ;;
        simulate) echo "--p --ebn0 --per-decade --gaussian --errors --frames --seed --threads --confidence --csv --json --plot --ymin --code --memory --rom --rom-b --layout --rom-format --hdl --top --ports --latency --proof-seconds --list-ports --c-library --symbol --call-seconds --call-memory --call-output --c-order --samples --output" ;;
        encode) echo "--order --binary --endian --strict --inject --seed --code --pocsag --ber --output" ;;
        decode) echo "--order --binary --endian --strict --fail-on-disagreement --strict-agreement --json --csv --data --code --pocsag --messages --output" ;;
    esac
}

# The presets --code takes, as `bchtool rom --help` lists them; a file name is the other choice.
_bchtool_presets="bch-32-21 hamming-7-4 hamming-8-4 golay-23-12 golay-24-12 bch-15-7 bch-63-51 hsiao-22-16 hsiao-39-32 hsiao-72-64 hsiao-137-128 hsiao-266-256 bch-127-113 bch-255-239 bch-511-493 bch-1023-1003"

# How many values follow option $2 of command $1 (--ebn0 FROM TO STEP in curve).
_bchtool_values() {
    case $1:$2 in
        curve:--ebn0 | curve:--p) echo 3 ;;
        *:--map | *:--plot | *:--output | *:-o | *:--threads | *:--format | *:--layout | *:--readmemh | *:--module | *:--testbench | *:--code | *:--memory | *:--rom | *:--rom-b | *:--rom-format | *:--per-decade | \
            *:--p | *:--ebn0 | *:--errors | *:--frames | *:--seed | *:--confidence | \
            *:--c-library | *:--symbol | *:--call-seconds | *:--call-memory | *:--call-output | *:--c-order | *:--samples | *:--slice | *:--shard | *:--partial | *:--order | *:--endian | *:--data | *:--inject | *:--ber | \
            *:--hdl | *:--top | *:--ports | *:--latency | *:--proof-seconds) echo 1 ;;
        *) echo 0 ;;
    esac
}

_bchtool() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local commands="listing check compare rom hdl survey curve simulate merge encode decode help"
    local IFS=$' \t\n'
    COMPREPLY=()

    # The command is the first word after bchtool that is not an option.
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then
            command=${COMP_WORDS[i]}
            break
        fi
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-h --help -V --version" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi

    # A value of an option: rom's words, a file for the pictures and --readmemh, else nothing
    # to offer (numbers). Eb/N0 values may be negative, so "-2" is a value, not an option.
    local k option
    for ((k = 1; k <= 3 && COMP_CWORD - k > i; k++)); do
        option=${COMP_WORDS[COMP_CWORD - k]}
        [[ $option == --* ]] || continue
        if (($(_bchtool_values "$command" "$option") >= k)); then
            case $option in
                --format | --rom-format) mapfile -t COMPREPLY < <(compgen -W "bin ihex mem coe mif vhdl c asm" -- "$cur") ;;
                --layout) mapfile -t COMPREPLY < <(compgen -W "2x2kx8 4kx8 2kx16" -- "$cur") ;;
                --order) mapfile -t COMPREPLY < <(compgen -W "msb-first lsb-first" -- "$cur") ;;
                --c-order) mapfile -t COMPREPLY < <(compgen -W "position index" -- "$cur") ;;
                --data) mapfile -t COMPREPLY < <(compgen -W "reference under-test" -- "$cur") ;;
                --endian) mapfile -t COMPREPLY < <(compgen -W "little big" -- "$cur") ;;
                --map | --plot | --readmemh | --testbench | --c-library | --partial | --rom | --rom-b | --hdl) compopt -o filenames 2>/dev/null
                    mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
                --code) compopt -o filenames 2>/dev/null
                    mapfile -t COMPREPLY < <(compgen -W "$_bchtool_presets" -- "$cur"; compgen -f -- "$cur") ;;
            esac
            [[ $cur == -[0-9.]* || $cur != -* ]] && return 0
        fi
        break
    done

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-h --help $(_bchtool_options "$command")" -- "$cur")
    elif [[ $command == help ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -F _bchtool bchtool
