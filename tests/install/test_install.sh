#!/usr/bin/env bash
# test_install.sh <cmake> <build folder>
# Installs the build into a temporary prefix (a space in its path), checks what is installed and the
# desktop entry, then starts the program as a desktop does, from the entry's Exec, with a fresh home,
# data and settings folders and no PELVARION_* variable: it must find the installed program folder
# (its first start copies that folder into the fresh data folder), reach its launcher and stay up,
# with no error in its journal; its setting "ServerRoot" points elsewhere, so it starts no server of
# its own (test_install_server.sh starts it with nothing pointed). Everything it made is removed, the
# program ended.
set -euo pipefail
cmake=$1
build=$2

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
install_build

# What an installation holds, and nothing else (no tests, benchmarks, libraries or developer tools).
for f in bin/pelvarion bin/pelvarion-files bin/pelvarion-look bin/pelvarion-server; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
[ "$(ls "$prefix")" = "$(printf 'bin\nshare')" ] || fail "unexpected folders in the prefix: $(ls "$prefix" | tr '\n' ' ')"
[ "$(ls "$prefix/bin")" = "$(printf 'pelvarion\npelvarion-files\npelvarion-look\npelvarion-server')" ] || fail "unexpected programs: $(ls "$prefix/bin" | tr '\n' ' ')"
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
value() { entry_value "$entry" "$1"; }
[ "$(value Type)" = "Application" ] || fail "Type"
[ "$(value Name)" = "Pelvarion" ] || fail "Name"
[ "$(value Comment)" = "Calculateurs et carnets pour l'aquarium récifal" ] || fail "Comment"
[ "$(value Icon)" = "pelvarion" ] || fail "Icon"
[ "$(value Terminal)" = "false" ] || fail "Terminal"
# One main category, the others additional ones under it: the entry shows once in the menus.
[ "$(value Categories)" = "Science;Biology;" ] || fail "Categories"
program=$(entry_program "$entry")
[ "$program" = "$prefix/bin/pelvarion" ] || fail "Exec names '$program', not the installed program"

# A fresh user, with nothing of this machine's environment.
user="$work/user"
fresh_user "$user"
# The installed server serves the installed files when no --root is given, and --root still chooses.
# It prints its address and folders once it listens (port 0: any free port).
# Every wait ends with its event; its bound is one only a fault reaches on a loaded machine.
bound=90
said_or_ended() { grep -q "fichiers : " "$1" || ! kill -0 "$2" 2>/dev/null; } # <output> <pid>
serve() { # serve <output file> <server options...>: starts the server, waits for its line
  fresh "$user" "$prefix/bin/pelvarion-server" --port 0 "${@:2}" >"$1" 2>&1 &
  server_pid=$!
  started_pids+=("$server_pid")
  wait_until "$bound" said_or_ended "$1" "$server_pid" || true
  grep -q "fichiers : " "$1" && return 0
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
IFS= read -r -t "$bound" status <&3 || true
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
# on this machine plays no part: the program copes with an absent server, and starts none of its own
# for an address the keeper chose.
printf '[General]\nServerRoot=http://127.0.0.1:9\n' >"$user/config/Pelvarion/Pelvarion.conf"
data="$user/data/Pelvarion"
# A file only this installation's program folder holds: its copy proves which folder the program used.
echo "installed" >"$prefix/share/pelvarion/program/Installed.txt"

fresh "$user" "$program" >"$work/out.log" 2>&1 &
pid=$!
started_pids+=("$pid")

# The journal's start line is written once the program folder is copied, just before the launcher shows.
wait_until "$bound" eval 'grep -qs "Start Log" "$data/Log" || ! kill -0 "$pid" 2>/dev/null'
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log"; fail "the program ended at once"; }
grep -qs "Start Log" "$data/Log" || { cat "$work/out.log"; fail "no start line in the journal after $bound s"; }
# It stays up: looked at a while after its start.
holds_for 2 kill -0 "$pid" 2>/dev/null || { cat "$work/out.log"; fail "the program ended after its start"; }

[ -z "$(children_running "$pid" "$prefix/bin/pelvarion-server")" ] ||
  fail "the program started a server although ServerRoot points elsewhere"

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
