# The Fenwold home folder ($FENWOLD_HOME, default ~/.fenwold) as ./run and
# ./setup take it; both source this file, so that both say the same. Bash.

# Makes a relative FENWOLD_HOME absolute, below the folder the script was
# started in, and refuses, before anything is made, a home folder whose path
# holds a line break or that lies inside the repository ($1), where the
# settings root and the sample's copy would land among its sources.
fenwold_home_check() {
  if [ -n "${FENWOLD_HOME:-}" ] && [ "${FENWOLD_HOME#/}" = "$FENWOLD_HOME" ]; then
    export FENWOLD_HOME="$PWD/$FENWOLD_HOME"
  fi
  local home="${FENWOLD_HOME:-${HOME:?}/.fenwold}" at repo_at
  case "$home" in
    *$'\n'* | *$'\r'*)
      echo "The Fenwold home folder (FENWOLD_HOME) holds a line break, which no folder of" \
        "its settings may hold: name a folder without one. Nothing was made." >&2
      exit 1
      ;;
  esac
  at="$(realpath -m -- "$home")"
  repo_at="$(realpath -m -- "$1")"
  case "$at/" in
    "$repo_at/"*)
      printf '%s\n' "The Fenwold home folder $home lies inside the repository $repo_at," \
        "where its settings and your copy of the sample would land among the sources:" \
        "set FENWOLD_HOME to a folder outside it, or leave it unset for ~/.fenwold." \
        "Nothing was made." >&2
      exit 1
      ;;
  esac
}
