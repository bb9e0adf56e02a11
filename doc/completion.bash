# bash completion for korven and korsweep: their options, and file names everywhere else
# (after "@" the format file's name, after "-L" the log's name).

_korven_reply() {
  mapfile -t COMPREPLY < <(compgen "$@")
}

_korven_files() {
  compopt -o filenames 2>/dev/null
  _korven_reply -P "$1" -f -- "$2"
}

_korven() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case $cur in
    -L?*) _korven_files -L "${cur#-L}" ;;
    --*) _korven_reply -W '--help --version --no-limits --ls' -- "$cur" ;;
    -*) _korven_reply -W '-? -N -F -B -C -D -L -T -S -A --help --version --no-limits --ls' -- "$cur" ;;
    @*) _korven_files @ "${cur#@}" ;;
    *) _korven_files '' "$cur" ;;
  esac
}

_korsweep() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case $cur in
    --*) _korven_reply -W '--help --version' -- "$cur" ;;
    -*) _korven_reply -W '-? -C --help --version' -- "$cur" ;;
    *) _korven_files '' "$cur" ;;
  esac
}

complete -F _korven korven
complete -F _korsweep korsweep
