# Bash completion of the options of dbms and its companions (dbms-csv,
# dbms-explain, dbms-check). Installed once per program name under
# share/bash-completion/completions/, where bash-completion finds it when the
# program's name is first completed; or source it from ~/.bashrc. It needs
# nothing of bash-completion itself.
#
# Scripts are offered as OPEN names them: NAME for NAME.txt, and folders.

# COMPREPLY: the words of `$2` that begin with `$1`.
_dbms_words() {
    mapfile -t COMPREPLY < <(compgen -W "$2" -- "$1")
}

# COMPREPLY: the folders and files that begin with `$1`; with `$2`, only the
# files whose name ends with it, and with `$3` (strip) without that ending.
_dbms_files() {
    local name names
    COMPREPLY=()
    compopt -o filenames 2>/dev/null
    mapfile -t names < <(compgen -f -- "$1")
    for name in "${names[@]}"; do
        if [[ -d $name || -z $2 ]]; then
            COMPREPLY+=("$name")
        elif [[ $name == *"$2" ]]; then
            COMPREPLY+=("${name%"${3:+$2}"}")
        fi
    done
}

# COMPREPLY: the scripts (NAME.txt offered as NAME) and folders that begin with `$1`.
_dbms_scripts() {
    _dbms_files "$1" .txt strip
}

# The number of words before the cursor that are neither options nor the
# values of the options named in `$1` (a |-separated list), counted from
# word `$2` on.
_dbms_operands() {
    local takes="|$1|" count=0 i word
    for ((i = $2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $takes == *"|$word|"* ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            ((count++))
        fi
    done
    echo "$count"
}

_dbms() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if [[ $prev == --algebra ]]; then
        _dbms_words "$cur" "course spec"
    elif ((COMP_CWORD == 1)); then
        _dbms_words "$cur" "--algebra --help --version"
    else
        COMPREPLY=()
    fi
}

_dbms_csv() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local takes="--names|--rename|--replace-quote|--table|--key|-o|--output|-d|--delimiter"
    case $prev in
        -o | --output) _dbms_files "$cur"; return ;;
        -d | --delimiter) _dbms_words "$cur" ", tab space"; return ;;
        --names | --rename | --replace-quote | --table | --key) COMPREPLY=(); return ;;
    esac
    case ${COMP_WORDS[1]} in
        import)
            if [[ $cur == -* ]]; then
                _dbms_words "$cur" "--names --rename --tidy-names --replace-quote --table --key --output --delimiter --help"
            elif (($(_dbms_operands "$takes" 2) == 0)); then
                _dbms_files "$cur" .csv
            fi
            ;;
        export)
            if [[ $cur == -* ]]; then
                _dbms_words "$cur" "--output --delimiter --crlf --help"
            elif (($(_dbms_operands "$takes" 2) == 0)); then
                _dbms_scripts "$cur"
            fi
            ;;
        *)
            if ((COMP_CWORD == 1)); then
                _dbms_words "$cur" "import export --help --version"
            fi
            ;;
    esac
}

_dbms_explain() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    if [[ $prev == --db ]]; then
        _dbms_scripts "$cur"
    elif [[ $prev == --algebra ]]; then
        _dbms_words "$cur" "course spec"
    elif [[ $cur == -* ]]; then
        _dbms_words "$cur" "--db --algebra --sql --help --version"
    else
        COMPREPLY=()  # a statement
    fi
}

_dbms_check() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local limits="--search --seed --time-limit --memory-limit --shrink-limit --algebra"
    case $prev in
        --db | --save) _dbms_scripts "$cur"; return ;;
        --algebra) _dbms_words "$cur" "course spec"; return ;;
        --json) _dbms_files "$cur"; return ;;
        --search | --seed | --time-limit | --memory-limit | --shrink-limit | --answer-limit | \
            --submission-limit) COMPREPLY=(); return ;;
    esac
    if [[ ${COMP_WORDS[1]} == grade ]]; then
        if [[ $cur == -* ]]; then
            _dbms_words "$cur" "--json --feedback $limits --answer-limit --submission-limit --help"
        else
            _dbms_files "$cur"  # the key, then the submissions
        fi
    elif [[ $cur == -* ]]; then
        _dbms_words "$cur" "--db --set --save $limits --help --version"
    elif ((COMP_CWORD == 1)); then
        _dbms_words "$cur" "grade"
    else
        COMPREPLY=()  # a query
    fi
}

complete -F _dbms dbms
complete -F _dbms_csv dbms-csv
complete -F _dbms_explain dbms-explain
complete -F _dbms_check dbms-check
