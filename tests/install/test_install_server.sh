#!/usr/bin/env bash
# test_install_server.sh <cmake> <build folder>
# The installed program started from its desktop entry's Exec, as a keeper starts it from the menu,
# with a fresh home and no server started by hand, on a 1366 x 768 Xvfb under openbox: it starts the
# installed stand-in server itself, gets its five catalogues with no download error, and ends the
# server when it closes or is killed. A stand-in already answering is used as it is; a port held by
# another program is told in one message naming it, and nothing more is said or asked of the server
# at that start (a stand-in of another account counts as another program); a stand-in that cannot
# start is told in one message naming what failed; an address pointed elsewhere starts nothing.
# Every box is answered from the keyboard, as a keeper does. Skipped, with a line saying so, without
# Xvfb, openbox, xdotool or a network of its own for the test.
set -euo pipefail
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)

# The program's address, 127.0.0.1:8417, may be anyone's on this machine (scripts/run, another test):
# the test runs in a network of its own, as the same user, where nothing holds the port but what the
# test puts there.
case ${PELVARION_INSTALL_STAGE:-} in
"")
  for tool in Xvfb openbox xdotool unshare ip perl; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/setup installs it)"
      exit 77
    fi
  done
  # Run as root, the network alone is the test's own, so that another account can be tried.
  namespaces=(--user --map-root-user --net)
  [ "$(id -u)" = 0 ] && namespaces=(--net)
  if ! unshare "${namespaces[@]}" true 2>/dev/null; then
    echo "SKIP: this machine gives a test no network of its own (unshare ${namespaces[*]} is refused)"
    exit 77
  fi
  PELVARION_INSTALL_STAGE=network exec unshare "${namespaces[@]}" bash "$0" "$@"
  ;;
network)
  ip link set lo up
  PELVARION_INSTALL_STAGE=display exec bash "$here/../support/under_openbox.sh" bash "$0" "$@"
  ;;
esac

. "$here/common.sh"
install_build
entry="$prefix/share/applications/pelvarion.desktop"
program=$(entry_program "$entry")
server="$prefix/bin/pelvarion-server"
served="$prefix/share/pelvarion/server-root"
port=8417
held_message="Le port $port de cet ordinateur est occupé par un autre programme"

# The journal is Windows-1252, as every file the program writes: read as UTF-8 for the checks.
journal() { iconv -f WINDOWS-1252 -t UTF-8 "$1/data/Pelvarion/Log" 2>/dev/null || true; }
# The bound of every wait below: one only a fault reaches, on a loaded two-core machine. Each wait
# ends with the event it waits for.
bound=90
# Every box the program raises is answered with <key> (Return: its first button, Escape: closed), as
# a keeper who reads and goes on, until <condition> holds; fails after $bound s or when the program ends.
drive() { # drive <user> <pid> <key> <what is awaited> <condition...>
  local user=$1 pid=$2 key=$3 what=$4 deadline=$((SECONDS + bound))
  shift 4
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    if ! running "$pid"; then
      "$@" && return 0 # it may have come just as the program ended
      journal "$user" | tail -n 30
      fail "the program ended before $what"
    fi
    xdotool key --clearmodifiers "$key" 2>/dev/null || true
    sleep 0.2
  done
  "$@" && return 0
  journal "$user" | tail -n 30
  fail "no $what after $bound s"
}
catalogues_fetched() { # catalogues_fetched <user>: the five, as the server serves them
  local name
  for name in Tanks Ramps Pumps LEDs Labos; do
    cmp -s "$served/$name.key" "$1/data/Pelvarion/$name.key" || return 1
  done
}
in_journal() { journal "$1" | grep -qF -- "$2"; }
no_download_error() { # no_download_error <user>
  if journal "$1" | grep -a -E "Erreur lors du téléchargement|ne peut pas vérifier|Erreur (fatale|-?(0x)?[0-9A-F]+ \()"; then
    fail "the journal holds an error"
  fi
}
told_once() { # told_once <user> <text>: the journal holds the message exactly once
  [ "$(journal "$1" | grep -cF -- "$2")" = 1 ] || fail "the message \"$2\" was not shown once"
}
# The start-up ran to its end (the first start's identifier is chosen just before the catalogues are
# refreshed), and whatever it had to say has been said: the launcher stands alone, with no box raised
# over it, for a second.
launcher_alone() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(launcher_window "$pid")" ]; }
start_up_over() { in_journal "$1" "Identifiant choisi" && holds_for 1 launcher_alone; }
start_program() { # start_program <user> [variable=value...]: sets $pid
  local user=$1
  shift
  fresh "$user" env "$@" "$program" >>"$user/out.log" 2>&1 &
  pid=$!
  started_pids+=("$pid")
}
the_server_of() { # the_server_of <pid>: the one stand-in the program started, waited for
  local found="" deadline=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(children_running "$1" "$server")
    [ -n "$found" ] && break
    running "$1" || fail "the program ended before its server started"
    sleep 0.1
  done
  [ -n "$found" ] || fail "the program started no server"
  [ "$(echo "$found" | wc -l)" = 1 ] || fail "the program started more than one server: $found"
  local args
  args=$(tr '\0' '\n' <"/proc/$found/cmdline")
  [ "$args" = "$(printf '%s\n' "$server" --port "$port" --root "$served")" ] ||
    fail "the server was started as: $args"
  echo "$found"
}
gone() { # gone <pid>: the process ends within the bound
  wait_until "$bound" eval "! running $1"
}
listening() { # listening <log>: a server started by the test said it listens
  wait_until "$bound" grep -q "fichiers : " "$1"
}
launcher_window() { xdotool search --onlyvisible --pid "$1" --name '^Pelvarion ' 2>/dev/null | head -n 1; }

# 1. Nothing answers: the program starts the installed server on loopback, the keeper answers the
# disclaimer and the identifier, and the catalogues come, with no download error.
u1="$work/first"
fresh_user "$u1"
start_program "$u1"
standin=$(the_server_of "$pid")
drive "$u1" "$pid" Return "five catalogues" catalogues_fetched "$u1"
no_download_error "$u1"
# Closed from its window's frame (openbox's Alt+F4): the server goes with it. The forum's question
# at closing is closed, not answered.
window=$(launcher_window "$pid")
[ -n "$window" ] || fail "no launcher window"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
drive "$u1" "$pid" Escape "end of the program" eval '! running "$pid"'
wait "$pid" || fail "the program ended with $?"
gone "$standin" || fail "the server outlived the program"
no_download_error "$u1"

# 2. The program killed: the kernel ends its server.
start_program "$u1"
standin=$(the_server_of "$pid")
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
gone "$standin" || fail "the server outlived the killed program"

# 3. Our stand-in already answers (another keeper's, scripts/run): it is used, none is started.
fresh "$u1" "$server" --port "$port" >"$work/standin.log" 2>&1 &
standin=$!
started_pids+=("$standin")
listening "$work/standin.log" || { cat "$work/standin.log"; fail "the test's own server did not start"; }
u3="$work/third"
fresh_user "$u3"
start_program "$u3"
drive "$u3" "$pid" Return "five catalogues from the running server" catalogues_fetched "$u3"
[ -z "$(children_running "$pid" "$server")" ] || fail "a second server was started beside a running one"
no_download_error "$u3"
stop "$pid"
stop "$standin"

# 4. Another program holds the port: one message names it, and no server is started.
perl -MIO::Socket::INET -e '
  my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $ARGV[0], Listen => 8, ReuseAddr => 1)
    or die "listen: $!";
  $| = 1;
  print "ready\n";
  while (my $c = $s->accept) {
    my $request = <$c>;
    print $request if defined $request;
    print $c "HTTP/1.1 200 OK\r\nServer: autre\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    close $c;
  }' "$port" >"$work/other.log" 2>&1 &
other=$!
started_pids+=("$other")
wait_until "$bound" grep -q ready "$work/other.log" || { cat "$work/other.log"; fail "the other program did not listen"; }
# Once told, the keeper hears nothing more about the server at that start: no version box, no box per
# catalogue, and nothing is asked of that program.
held_port_start() { # held_port_start <user>
  fresh_user "$1"
  start_program "$1"
  drive "$1" "$pid" Return "end of the start-up" start_up_over "$1"
  [ -z "$(children_running "$pid" "$server")" ] || fail "a server was started on a port held by another program"
  told_once "$1" "$held_message"
  no_download_error "$1"
  running "$pid" || fail "the program ended"
  stop "$pid"
}
held_port_start "$work/fourth"
grep -q "GET /Dudidure" "$work/other.log" && fail "the program asked the other program for its files"
stop "$other"

# 4b. A stand-in run by another account: it is that account's, and a keeper's records never go there.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  mkdir -p "$work/their-store"
  chown 65534:65534 "$work/their-store"
  (cd / && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$server" --port "$port" --root "$served" --store "$work/their-store") >"$work/theirs.log" 2>&1 &
  theirs=$!
  started_pids+=("$theirs")
  listening "$work/theirs.log" || { cat "$work/theirs.log"; fail "the other account's server did not start"; }
  held_port_start "$work/fourth-b"
  stop "$theirs"
else
  echo "another account's stand-in not tried: the test does not run as root"
fi

# 4c. The installed stand-in cannot start: one message names what failed, and nothing more is said.
mv "$server" "$server.installed"
printf '#!/bin/sh\necho "pelvarion-server : panne simulée" >&2\nexit 3\n' >"$server"
chmod 755 "$server"
u4c="$work/fourth-c"
fresh_user "$u4c"
start_program "$u4c"
drive "$u4c" "$pid" Return "end of the start-up" start_up_over "$u4c"
told_once "$u4c" "Le serveur local de Pelvarion n'a pas pu démarrer : le programme $server s'est arrêté avant d'écouter sur le port $port : « pelvarion-server : panne simulée »"
in_journal "$u4c" "$held_message" && fail "a failed stand-in was told as a port held"
no_download_error "$u4c"
stop "$pid"
mv "$server.installed" "$server"

# 5. The address pointed elsewhere (nothing answers there): nothing is started, here where the
# default port is free.
u5="$work/fifth"
fresh_user "$u5"
start_program "$u5" PELVARION_SERVER_ROOT=http://127.0.0.1:9
drive "$u5" "$pid" Return "version message of an absent server" in_journal "$u5" "ne peut pas vérifier"
[ -z "$(children_running "$pid" "$server")" ] || fail "a server was started for an address pointed elsewhere"
in_journal "$u5" "$held_message" && fail "the port message was shown for an address pointed elsewhere"
stop "$pid"

echo "installed into $prefix; started from its desktop entry, it reached the server it started"
