#!/usr/bin/env bash
# test_install_nohelpers.sh <cmake> <build folder>
# Installs the build into a temporary prefix, then takes the helpers (pelvarion-look, pelvarion-files)
# away from beside the installed program, as a copy of the program alone would be: it must not find
# them anywhere else (the build's own folder still holds them), and its journal must say, from the
# start, which are missing. Everything it made is removed, the program ended.
set -euo pipefail
cmake=$1
build=$2

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
install_build
[ -x "$build/src/app/pelvarion-look" ] && [ -x "$build/src/app/pelvarion-files" ] ||
  fail "the build holds no helpers: nothing would tell where the program looks for them"
rm -f "$prefix/bin/pelvarion-look" "$prefix/bin/pelvarion-files"

user="$work/user"
fresh_user "$user"
# No server of its own: the address points where nothing answers.
printf '[General]\nServerRoot=http://127.0.0.1:9\n' >"$user/config/Pelvarion/Pelvarion.conf"
data="$user/data/Pelvarion"
bound=90

fresh "$user" "$prefix/bin/pelvarion" >"$work/out.log" 2>&1 &
pid=$!
started_pids+=("$pid")

told() { grep -qsa "pelvarion-look et pelvarion-files sont introuvables" "$data/Log"; }
wait_until "$bound" eval 'told || ! kill -0 "$pid" 2>/dev/null'
kill -0 "$pid" 2>/dev/null || { cat "$work/out.log"; fail "the program ended at once"; }
told || { cat "$work/out.log"; cat "$data/Log" 2>/dev/null; fail "the journal does not name the missing helpers"; }
grep -qsa "Start Log" "$data/Log" || fail "no start line in the journal"
# Where it looked: beside itself (the journal is in the Windows code page: the prefix's "é" is left out).
grep -qsaF "(dans $work/Pelvarion install" "$data/Log" && grep -qsaF "/bin) : le logiciel" "$data/Log" ||
  { cat "$data/Log"; fail "the journal does not say where the helpers were looked for"; }
[ -z "$(children_running "$pid" "$build/src/app/pelvarion-look")$(children_running "$pid" "$build/src/app/pelvarion-files")" ] ||
  fail "the program started the build's helpers"
echo "without its helpers, the installed program journals them as missing"
