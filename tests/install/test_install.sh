#!/usr/bin/env bash
# test_install.sh <cmake> <build folder>
# Installs the build into a temporary prefix (a space in its path), checks what is installed and the
# desktop entry, then starts the program as a desktop does, from the entry's Exec, with a fresh home,
# data and settings folders and no PELVARION_* variable: it must find the installed program folder
# (its first start copies that folder into the fresh data folder), reach its launcher and stay up,
# with no error in its journal. Everything it made is removed, the program ended.
set -euo pipefail
cmake=$1
build=$2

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
pid=""
server_pid=""
stop() { # ends one of our processes: TERM, then KILL after 5 s
  [ -n "$1" ] || return 0
  if kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$pid"
  stop "$server_pid"
  if [ "$had_manifest" = 1 ]; then cp -p "$work/install_manifest.txt" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

# What an installation holds, and nothing else (no tests, benchmarks, libraries or developer tools).
for f in bin/pelvarion bin/pelvarion-server; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
[ "$(ls "$prefix")" = "$(printf 'bin\nshare')" ] || fail "unexpected folders in the prefix: $(ls "$prefix" | tr '\n' ' ')"
[ "$(ls "$prefix/bin")" = "$(printf 'pelvarion\npelvarion-server')" ] || fail "unexpected programs: $(ls "$prefix/bin" | tr '\n' ' ')"
[ "$(ls "$prefix/share")" = "$(printf 'applications\nicons\npelvarion')" ] || fail "unexpected shared folders: $(ls "$prefix/share" | tr '\n' ' ')"
[ "$(ls "$prefix/share/pelvarion")" = "$(printf 'program\nserver-root')" ] || fail "unexpected files in share/pelvarion"
[ "$(ls "$prefix/share/applications")" = "pelvarion.desktop" ] || fail "unexpected desktop entries"
[ -s "$prefix/share/icons/hicolor/scalable/apps/pelvarion.svg" ] || fail "no scalable icon"
[ -s "$prefix/share/icons/hicolor/128x128/apps/pelvarion.png" ] || fail "no 128x128 icon"
head -c 8 "$prefix/share/icons/hicolor/128x128/apps/pelvarion.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' ||
  fail "the 128x128 icon is not a PNG"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/pelvarion.svg" || fail "the scalable icon is not an SVG"
ls "$prefix/share/pelvarion/program/Templates/"*/*.par >/dev/null || fail "no light-distribution models in the program folder"
[ -d "$prefix/share/pelvarion/program/MyFiles" ] || fail "no MyFiles in the program folder"
ls "$prefix/share/pelvarion/server-root/"*.key >/dev/null || fail "no catalogues in the server's files"

# The desktop entry: every key a desktop needs, with our values.
entry="$prefix/share/applications/pelvarion.desktop"
# Clean: no error, warning nor hint (a hint, such as two main categories, exits with 0).
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
fi
[ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "the entry does not start with [Desktop Entry]"
value() { # the key's value in the [Desktop Entry] group; fails when it is missing or given twice
  local found
  found=$(sed -n '/^\[Desktop Entry\]$/,/^\[/p' "$entry" | grep -c "^$1=" || true)
  [ "$found" = 1 ] || fail "key $1 found $found times"
  sed -n "s/^$1=//p" "$entry"
}
[ "$(value Type)" = "Application" ] || fail "Type"
[ "$(value Name)" = "Pelvarion" ] || fail "Name"
[ "$(value Comment)" = "Calculateurs et carnets pour l'aquarium récifal" ] || fail "Comment"
[ "$(value Icon)" = "pelvarion" ] || fail "Icon"
[ "$(value Terminal)" = "false" ] || fail "Terminal"
# One main category, the others additional ones under it: the entry shows once in the menus.
[ "$(value Categories)" = "Science;Biology;" ] || fail "Categories"
exec_value=$(value Exec)

# Exec as a desktop reads it: the entry's string escapes (\\ \s \n \t \r), then the command line's
# quoting ("…" with \" \` \$ \\ inside) and %% for %. Our entry names one program and no argument.
unescaped="" i=0
while [ $i -lt ${#exec_value} ]; do
  c=${exec_value:i:1}
  if [ "$c" = '\' ]; then
    i=$((i + 1)); c=${exec_value:i:1}
    case $c in s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; esac
  fi
  unescaped+=$c; i=$((i + 1))
done
program=""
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
program=${program//%%/%}
[ "$program" = "$prefix/bin/pelvarion" ] || fail "Exec names '$program', not the installed program"

# A fresh user, with nothing of this machine's environment.
home="$work/home"
mkdir -p "$home" "$work/data" "$work/config/Pelvarion" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
fresh() { # fresh <command...> &: only in the background, where its exec leaves $! the command's own id
  cd "$home"
  exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen "$@"
}

# The installed server serves the installed files when no --root is given, and --root still chooses.
# It prints its address and folders once it listens (port 0: any free port).
serve() { # serve <output file> <server options...>: starts the server, waits for its line
  fresh "$prefix/bin/pelvarion-server" --port 0 "${@:2}" >"$1" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q "fichiers : " "$1" && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$1"
  fail "the installed server did not start"
}
serve "$work/server.log"
grep -qF "(fichiers : $prefix/share/pelvarion/server-root," "$work/server.log" ||
  fail "the installed server does not serve the installed files: $(cat "$work/server.log")"
port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$work/server.log" | head -n 1)
catalogue=$(cd "$prefix/share/pelvarion/server-root" && ls -- *.key | head -n 1)
exec 3<>"/dev/tcp/127.0.0.1/$port"
# The server publishes its files under /Dudidure/PLVN/.
printf 'GET /Dudidure/PLVN/%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$catalogue" >&3
status=""
IFS= read -r -t 5 status <&3 || true
status=${status%$'\r'}
exec 3<&-
[[ $status == "HTTP/1."?" 200"* ]] || fail "$catalogue from the installed server: $status"
stop "$server_pid"
mkdir -p "$work/other root"
serve "$work/server-other.log" --root "$work/other root"
grep -qF "(fichiers : $work/other root," "$work/server-other.log" || fail "--root is not honoured: $(cat "$work/server-other.log")"
stop "$server_pid"
server_pid=""

# The server address points where nothing answers, so that a stand-in server running
# on this machine plays no part: the program copes with an absent server.
printf '[General]\nServerRoot=http://127.0.0.1:9\n' >"$work/config/Pelvarion/Pelvarion.conf"
data="$work/data/Pelvarion"
# A file only this installation's program folder holds: its copy proves which folder the program used.
echo "installed" >"$prefix/share/pelvarion/program/Installed.txt"

fresh "$program" >"$work/out.log" 2>&1 &
pid=$!

# The journal's start line is written once the program folder is copied, just before the launcher shows.
started=0
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || { cat "$work/out.log"; fail "the program ended at once"; }
  if [ -f "$data/Log" ] && grep -q "Start Log" "$data/Log"; then started=1; break; fi
  sleep 0.1
done
[ "$started" = 1 ] || { cat "$work/out.log"; fail "no start line in the journal after 15 s"; }
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log"; fail "the program ended after its start"; }

[ "$(cat "$data/Installed.txt" 2>/dev/null)" = "installed" ] || fail "the data folder is not a copy of the installed program folder"
# The program adds its own files to the data folder; every installed one must be there as it is.
while IFS= read -r f; do
  cmp -s "$prefix/share/pelvarion/program/$f" "$data/$f" || fail "$f was not copied into the data folder"
done < <(cd "$prefix/share/pelvarion/program" && find . -type f)
[ -d "$data/MyFiles" ] || fail "MyFiles was not copied into the data folder"
if grep -a -E "Erreur (fatale|-?(0x)?[0-9A-F]+ \()" "$data/Log"; then
  fail "the journal holds an error"
fi
echo "installed into $prefix, started from its desktop entry, data folder $data"
