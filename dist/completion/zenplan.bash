# bash completion for zenplan                              -*- shell-script -*-

_zenplan_files() {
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

_zenplan() {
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
    --format) COMPREPLY=($(compgen -W "text report csv json html ics" -- "$cur")); return ;;
    --tz) COMPREPLY=($(compgen -W "local UTC" -- "$cur")); return ;;
    --model) COMPREPLY=($(compgen -W "sgp sgp4" -- "$cur")); return ;;
    --sites | --elements | --output | --magnitudes) _zenplan_files; return ;;
    --init | --cache) _zenplan_files -d; return ;;
    --select | --start | --stop | --min-elevation | --mask | --min-duration | --jobs | --twilight | \
      --site | --max-age | --max-magnitude)
      COMPREPLY=(); return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--help --version --batch --sites --elements --select --start
      --stop --min-elevation --mask --min-duration --list-element-sets --format --output
      --jobs --model --visible --visible-only --twilight --cache --refresh --init --site --tz
      --max-age --magnitudes --max-magnitude" -- "$cur"))
    return
  fi
  COMPREPLY=()
}
complete -F _zenplan zenplan
