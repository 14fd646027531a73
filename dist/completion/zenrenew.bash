# bash completion for zenrenew                             -*- shell-script -*-

_zenrenew_files() {
  # Uses bash-completion's helper where it is loaded (tilde, quoting).
  if declare -F _filedir >/dev/null; then
    _filedir "$@"
    return
  fi
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ $1 == -d ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

_zenrenew() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev=""
  ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  # A value after "=" is completed as one after a blank, whether or not "=" breaks
  # words (COMP_WORDBREAKS).
  if [[ $cur == --*=* ]]; then
    prev="${cur%%=*}"
    cur="${cur#*=}"
  elif [[ $cur == = ]]; then
    cur=""
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev="${COMP_WORDS[COMP_CWORD - 2]}"
  fi

  case "$prev" in
    --replace | --delete) COMPREPLY=($(compgen -W "yes no" -- "$cur")); return ;;
    --master) _zenrenew_files; return ;;
    --dir | --cache) _zenrenew_files -d; return ;;
    --files)
      # Names of the element files in the directory given with --dir.
      local dir="." i
      for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == --dir ]] && dir="${COMP_WORDS[i + 1]}"
        [[ ${COMP_WORDS[i]} == --dir=* ]] && dir="${COMP_WORDS[i]#--dir=}"
      done
      local prefix="" last="$cur"
      [[ $cur == *,* ]] && prefix="${cur%,*}," && last="${cur##*,}"
      local IFS=$'\n' names=()
      names=($(cd "$dir" 2>/dev/null && compgen -G '*.[Tt][Ll][Ee]'))
      COMPREPLY=($(compgen -P "$prefix" -W "${names[*]}" -- "$last"))
      return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--help --version --batch --dir --master --replace --delete
      --files --dry-run --cache --refresh" -- "$cur"))
    return
  fi
  COMPREPLY=()
}
complete -F _zenrenew zenrenew
