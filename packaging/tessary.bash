# bash completion for tessary. The commands' options and the values they accept are read from
# "tessary help COMMAND" when completing, so they always match the program installed.

# The option line of "tessary help COMMAND" that names option $2 ("-c" or "--columns").
_tessary_option_line() {
  awk -v option="$2" '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) if (names[i] == option) { print; exit } }' <<<"$1"
}

# Folders, and the files whose extensions match the extglob pattern $2, starting with $1.
_tessary_files() {
  compopt -o filenames 2>/dev/null
  local restore
  restore=$(shopt -p extglob)
  shopt -s extglob
  mapfile -t COMPREPLY < <(compgen -d -- "$1"; compgen -f -X "!*.@($2)" -- "$1")
  eval "$restore"
}

# Folders, and sheet or atlas data (JSON, Godot resources), starting with $1.
_tessary_data() { _tessary_files "$1" '[jJ][sS][oO][nN]|[tT][rR][eE][sS]'; }

# Folders, and the files tessary reads (GIF, PNG, APNG, WebP, in any case), starting with $1.
_tessary_animations() { _tessary_files "$1" '[gG][iI][fF]|[pP][nN][gG]|[aA][pP][nN][gG]|[wW][eE][bB][pP]'; }

_tessary() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    # A command, or a file for the window to open.
    _tessary_animations "$cur"
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "sheet atlas animate info frames help --help --version" -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]}
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "sheet atlas animate info frames" -- "$cur")
    return
  fi
  local help
  help=$("${COMP_WORDS[0]}" help "$command" 2>/dev/null) || return

  if [[ $prev == -* ]]; then
    local line
    line=$(_tessary_option_line "$help" "$prev")
    # "--sheet-type TEXT:{grid,packed}=grid": one of the listed values.
    if [[ $line == *":{"*"}"* ]]; then
      local choices=${line#*:\{}
      choices=${choices%%\}*}
      mapfile -t COMPREPLY < <(compgen -W "${choices//,/ }" -- "$cur")
      return
    fi
    # The value's type: "--output PATH", "-c,--columns N|auto=3", "--spacing INT:INT in [0 - 4096]=0".
    # An option without one (a flag) is followed by its description, or by nothing.
    local fields type
    read -r -a fields <<<"$line"
    type=${fields[1]%%[=:]*}
    if [[ $type =~ ^[A-Z]+(\|[a-z]+)*$ ]]; then
      case $type in
        FILE) _tessary_animations "$cur" ;;
        PATH) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        FOLDER) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
        # Words of its own ("auto" of N|auto); a number, a list or a format otherwise.
        *\|*) mapfile -t COMPREPLY < <(compgen -W "$(tr '|' ' ' <<<"${type#*|}")" -- "$cur") ;;
      esac
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }' <<<"$help")" -- "$cur")
    return
  fi
  if [[ $command == animate ]]; then
    _tessary_data "$cur"
    return
  fi
  _tessary_animations "$cur"
}

complete -F _tessary tessary
