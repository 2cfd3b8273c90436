# Sourced by the installation tests: a temporary work folder, the installation into a prefix under it
# (the build's list of installed files left as it was), the desktop entry's Exec read as a desktop
# reads it, a fresh user's environment, and the processes a test started ended on its way out.
# Needs $cmake and $build; sets $work and $prefix.

work=$(mktemp -d "${TMPDIR:-/tmp}/pelvarion-install.XXXXXX")
prefix="$work/Pelvarion installé"
# `cmake --install` writes its list of installed files into the build folder: the one a real
# installation left there is put back.
manifest="$build/install_manifest.txt"
had_manifest=0
if [ -f "$manifest" ]; then
  cp -p "$manifest" "$work/install_manifest.txt"
  had_manifest=1
fi
started_pids=()
. "$(dirname "${BASH_SOURCE[0]}")/../support/stop.sh"
cleanup() {
  local p
  for p in "${started_pids[@]}"; do stop "$p"; done
  if [ "$had_manifest" = 1 ]; then cp -p "$work/install_manifest.txt" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

install_build() {
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
}

# The value of a key in the entry's [Desktop Entry] group; fails when it is missing or given twice.
entry_value() { # entry_value <entry> <key>
  local found
  found=$(sed -n '/^\[Desktop Entry\]$/,/^\[/p' "$1" | grep -c "^$2=" || true)
  [ "$found" = 1 ] || fail "key $2 found $found times"
  sed -n "s/^$2=//p" "$1"
}

# The program the entry's Exec starts, as a desktop reads it: the entry's string escapes
# (\\ \s \n \t \r), then the command line's quoting ("…" with \" \` \$ \\ inside) and %% for %. Our
# entry names one program and no argument.
entry_program() { # entry_program <entry>
  local exec_value unescaped="" i=0 c program="" inner
  exec_value=$(entry_value "$1" Exec)
  while [ $i -lt ${#exec_value} ]; do
    c=${exec_value:i:1}
    if [ "$c" = '\' ]; then
      i=$((i + 1)); c=${exec_value:i:1}
      case $c in s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; esac
    fi
    unescaped+=$c; i=$((i + 1))
  done
  if [ "${unescaped:0:1}" = '"' ]; then
    [ "${unescaped: -1}" = '"' ] || fail "Exec: unterminated quotes in $exec_value"
    inner=${unescaped:1:${#unescaped}-2} i=0
    while [ $i -lt ${#inner} ]; do
      c=${inner:i:1}
      if [ "$c" = '\' ]; then i=$((i + 1)); c=${inner:i:1}; fi
      [ "$c" = '"' ] && fail "Exec: more than one argument in $exec_value"
      program+=$c; i=$((i + 1))
    done
  else
    case $unescaped in *[[:space:]\"\'\\\`\$]*) fail "Exec: an unquoted reserved character in $exec_value" ;; esac
    program=$unescaped
  fi
  printf '%s\n' "${program//%%/%}"
}

# A fresh user, with nothing of this machine's environment: <home> holds the home, data, settings,
# cache and runtime folders. The display, when there is one, is the test's own.
fresh_user() { # fresh_user <home>
  mkdir -p "$1/home" "$1/data" "$1/config/Pelvarion" "$1/cache" "$1/runtime"
  chmod 700 "$1/runtime"
}
fresh() { # fresh <home> <command...> &: only in the background, where its exec leaves $! the command's own id
  local home=$1
  shift
  cd "$home/home"
  local platform=(QT_QPA_PLATFORM=offscreen)
  [ -n "${DISPLAY:-}" ] && platform=(DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb)
  exec env -i PATH=/usr/bin:/bin HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$work" LANG=C.UTF-8 \
    "${platform[@]}" "$@"
}

# The ids of the running children of a process whose program is the given one.
children_running() { # children_running <pid> <program path>
  # Read with the shell's own `read`: a fork per process of the machine made this take seconds
  # under load, and it runs in a loop.
  local stat pid rest state ppid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/}; pid=${pid%/stat}
    read -r rest 2>/dev/null <"$stat" || continue
    rest=${rest##*) }
    state=${rest%% *}; rest=${rest#* }; ppid=${rest%% *}
    [ "$ppid" = "$1" ] && [ "$state" != Z ] || continue
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$2" ] && echo "$pid"
  done
  return 0
}

# Whether a process still runs (an ended child that was not waited for is no longer running).
running() { # running <pid>
  local rest
  read -r rest 2>/dev/null <"/proc/$1/stat" || return 1
  rest=${rest##*) }
  [ "${rest%% *}" != Z ]
}
