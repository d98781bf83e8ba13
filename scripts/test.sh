#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL on 127.0.0.1 and runs every
# test on SQLite and PostgreSQL.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh all

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PGPORT=${VZ_PG_PORT:-55432}
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
if [ -n "$PGBIN" ]; then
  PGDIR=$(mktemp -d /tmp/vz-pg.XXXXXX)
  # The server and its folder go however the run ends, a failed start included.
  stop_pg() { as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$PGDIR"; }
  trap stop_pg EXIT
  [ "$(id -u)" -eq 0 ] && chown postgres "$PGDIR"
  if ! as_pg "$PGBIN/initdb" -D "$PGDIR/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$PGDIR/initdb.log" 2>&1; then
    cat "$PGDIR/initdb.log" >&2
    echo "The PostgreSQL test server cannot be set up: see above." >&2
    exit 1
  fi
  if ! as_pg "$PGBIN/pg_ctl" -D "$PGDIR/data" -l "$PGDIR/log" -w \
      -o "-p $PGPORT -k $PGDIR -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null 2>&1; then
    cat "$PGDIR/log" >&2
    echo "The PostgreSQL test server cannot start on 127.0.0.1:$PGPORT: see its log above" \
         "(another port: VZ_PG_PORT=N scripts/test.sh)." >&2
    exit 1
  fi
  export VZ_TEST_PG="host=127.0.0.1 port=$PGPORT user=postgres"
  echo "PostgreSQL test server on 127.0.0.1:$PGPORT"
else
  echo "PostgreSQL not found: database tests run on SQLite only"
fi
(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# The readers of outside files once more, with AddressSanitizer and UBSan, in a small build of
# their own: their tests' fixtures and a bounded mutation loop over each reader.
scripts/build.sh sanitize
(cd build-sanitize && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
