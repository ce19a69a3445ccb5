#!/usr/bin/env bash
# Runs a private Firebird server for the TCP tests, in the foreground of its own process, without the
# system's service manager:
#   fbserver.sh start DIR   make DIR with the server's own configuration, security database and a companion
#                           home whose settings hold the login; start the server on a free loopback port
#   fbserver.sh stop DIR    stop that server and remove DIR
# The server finds its configuration through $FIREBIRD (its root folder: firebird.conf, databases.conf,
# plugins.conf) and keeps its lock files in $FIREBIRD_LOCK; both point into DIR. The password is generated
# here, written only to the owner-only settings file and given to isql on its input, never on a command line.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?folder}
server=/usr/sbin/firebird

stop() {
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$dir"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi

[ -x "$server" ] || { echo "fbserver: $server is missing (Debian package firebird3.0-server)" >&2; exit 1; }
command -v isql-fb >/dev/null || { echo "fbserver: isql-fb is missing (firebird3.0-utils)" >&2; exit 1; }
stop
mkdir -p "$dir/root" "$dir/lock" "$dir/data" "$dir/home"
chmod 700 "$dir" "$dir/home"
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$fbroot" ] || fbroot=$(dirname "$(readlink -f /etc/firebird/3.0/firebird.conf)")
cp /etc/firebird/3.0/plugins.conf "$dir/root/"
[ -f "$fbroot/firebird.msg" ] && cp "$fbroot/firebird.msg" "$dir/root/"
: > "$dir/root/databases.conf"

password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
umask 077
printf '[Database]\nUser=SYSDBA\nPassword=%s\nRole=\n' "$password" > "$dir/home/Lodemere.ini"
umask 022

write_conf() {
  cat > "$dir/root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/data/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
CONF
}

export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/lock"
write_conf 0
isql-fb -q >/dev/null <<SQL
create database '$dir/data/security3.fdb' user 'SYSDBA';
create user SYSDBA password '$password' using plugin Srp;
commit;
quit;
SQL

listening() { ss -ltnH "sport = :$1" 2>/dev/null | grep -q .; }

for attempt in $(seq 1 20); do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  listening "$port" && continue
  write_conf "$port"
  setsid "$server" >"$dir/server.log" 2>&1 < /dev/null &
  echo $! > "$dir/server.pid"
  for _ in $(seq 1 100); do
    if listening "$port"; then
      echo "$port" > "$dir/port"
      echo "fbserver: listening on 127.0.0.1:$port (pid $(cat "$dir/server.pid"))"
      exit 0
    fi
    kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
    sleep 0.1
  done
  kill "$(cat "$dir/server.pid")" 2>/dev/null || true
  echo "fbserver: attempt $attempt on port $port failed: $(tail -n 3 "$dir/server.log" 2>/dev/null)" >&2
done
echo "fbserver: could not start the server" >&2
exit 1
