# bash completion for kprdata (TARN Ledgerline): its commands, each one's
# options and their values, and directories or files where they go.
# Plain bash (compgen), so it works without the bash-completion package.

# The options of a command; $2 is the report or the rules action.
_kprdata_options() {
  case $1 in
    generate) echo --incomes --expenses --accounts --folders --years --deleted --seed --payments ;;
    dump) echo --tag ;;
    check) echo --repair ;;
    rate-change) echo --account --from --through --old --new ;;
    import-payments) echo --account --folder --from --through ;;
    archive | dearchive) echo --from --through ;;
    undo) echo --yes ;;
    import-statement)
      echo --format --folder --default-account --default-expense-account --date-order \
        --encoding --dry-run --profile --columns --decimal --delimiter --skip-lines \
        --no-header --save-profile
      ;;
    rules)
      [[ $2 == add ]] &&
        echo --contains --starts-with --pattern --kind --account --folder --min --max --payee --name
      ;;
    export) echo --format --from --through --folders --commodity --out ;;
    find) echo --text --amount --min --max --from --through --account --folder --check --kind --archived ;;
    report)
      case $2 in
        chart-of-accounts) echo --chart --format --out ;;
        income-detail | expense-detail) echo --from --through --folders --account --format --out ;;
        income-summary | expense-summary | general-ledger | weekly-profit | monthly-profit)
          echo --from --through --folders --format --out
          ;;
      esac
      ;;
  esac
}

# Options that stand alone; every other option takes a value.
_kprdata_is_flag() {
  case $1 in
    --repair | --yes | --dry-run | --no-header | --archived) return 0 ;;
  esac
  return 1
}

# COMPREPLY: compgen's words for the word at the cursor, one a line (names
# with blanks stay whole).
_kprdata_reply() {
  mapfile -t COMPREPLY < <(compgen "$@" -- "$cur")
}

_kprdata() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="create sample generate dump check reindex pack recount rate-change
    import-payments archive dearchive import-statement rules undo backup restore upgrade report export
    find"
  COMPREPLY=()

  # The words before the cursor: positional arguments apart from options
  # and their values.
  local -a args=() given=()
  local i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == --* ]]; then
      given+=("$word")
      _kprdata_is_flag "$word" || ((i++))
    else
      args+=("$word")
    fi
  done

  if ((${#args[@]} == 0)); then
    ((${#given[@]})) && return
    _kprdata_reply -W "$commands --help --version"
    return
  fi
  local command=${args[0]} pos=${#args[@]}

  # The value of an option.
  if [[ $prev == --* ]] && ! _kprdata_is_flag "$prev" && ((COMP_CWORD > 1)); then
    case $command:$prev in
      import-statement:--format) _kprdata_reply -W "csv ofx qfx qif" ;;
      export:--format) _kprdata_reply -W "csv hledger ledger beancount" ;;
      report:--format)
        case ${args[2]} in
          weekly-profit | monthly-profit) _kprdata_reply -W "txt tsv pdf png svg" ;;
          *) _kprdata_reply -W "txt tsv pdf" ;;
        esac
        ;;
      *:--date-order) _kprdata_reply -W "dmy mdy ymd" ;;
      *:--decimal) _kprdata_reply -W "comma point" ;;
      *:--encoding) _kprdata_reply -W "utf-8 latin-1 cp1252" ;;
      *:--delimiter)
        # ; and | quoted, so that the shell passes them on.
        local d
        for d in ',' '\;' '\|' tab; do
          [[ $d == "$cur"* ]] && COMPREPLY+=("$d")
        done
        ;;
      find:--kind) _kprdata_reply -W "income expense both" ;;
      *:--kind | *:--chart) _kprdata_reply -W "income expense" ;;
      *:--folders) _kprdata_reply -W "all" ;;
      *:--columns)
        compopt -o nospace 2>/dev/null
        _kprdata_reply -W "date= payee= memo= check= amount= debit= credit= id="
        ;;
      *:--out)
        compopt -o filenames 2>/dev/null
        _kprdata_reply -f
        ;;
    esac
    return
  fi

  # The positional argument at the cursor: the data directory, then what
  # the command takes after it.
  if [[ $cur != -* ]]; then
    local what=
    case $pos in
      1) what=dir ;;
      2)
        case $command in
          dump | recount) what=table ;;
          import-payments | import-statement) what='file' ;;
          backup | restore | upgrade) what=dir ;;
          rules) what=rules ;;
          report) what=report ;;
        esac
        ;;
    esac
    case $what in
      dir)
        compopt -o filenames 2>/dev/null
        _kprdata_reply -d
        return
        ;;
      file)
        compopt -o filenames 2>/dev/null
        _kprdata_reply -f
        return
        ;;
      table)
        _kprdata_reply -W "KPR1 ACC ACCI EXP5 FOLDER INC5 STMRULE STMIDS STMPROF"
        return
        ;;
      rules)
        _kprdata_reply -W "list add remove"
        return
        ;;
      report)
        _kprdata_reply -W "chart-of-accounts income-summary expense-summary income-detail
          expense-detail general-ledger weekly-profit monthly-profit"
        return
        ;;
    esac
  fi

  # The command's options not given yet.
  local options option left=()
  options=$(_kprdata_options "$command" "${args[2]}")
  for option in $options; do
    [[ " ${given[*]} " == *" $option "* ]] || left+=("$option")
  done
  _kprdata_reply -W "${left[*]}"
}

complete -F _kprdata kprdata
