# bash completion for tessary. The commands' options and the values they accept are read from
# "tessary help COMMAND" when completing, so they always match the program installed.

# The option line of "tessary help COMMAND" that names option $2 ("-c" or "--columns").
_tessary_option_line() {
  awk -v option="$2" '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) if (names[i] == option) { print; exit } }' <<<"$1"
}

_tessary() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    # A command, or a file for the window to open.
    mapfile -t COMPREPLY < <(compgen -W "sheet info frames help --help --version" -- "$cur")
    compopt -o filenames 2>/dev/null
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]}
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "sheet info frames" -- "$cur")
    return
  fi
  local help
  help=$("${COMP_WORDS[0]}" help "$command" 2>/dev/null) || return

  if [[ $prev == -* ]]; then
    local line
    line=$(_tessary_option_line "$help" "$prev")
    # "--sheet-type TEXT:{grid,packed}=grid": one of the listed values.
    if [[ $line == *"{"*"}"* ]]; then
      local choices=${line#*\{}
      choices=${choices%%\}*}
      mapfile -t COMPREPLY < <(compgen -W "${choices//,/ }" -- "$cur")
      return
    fi
    local fields
    read -r -a fields <<<"$line"
    case ${fields[1]} in
      TEXT*)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return ;;
      INT*) return ;; # a number
    esac
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }' <<<"$help")" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _tessary tessary
