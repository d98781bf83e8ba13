#!/usr/bin/env bash
# Installs what is missing, builds the program, vzadmin, the GDB file viewer and the survey-file
# reader vzgisread (not the tests),
# prepares a demo home (SQLite database with sample lookups and categories, store folders, sample
# scans in demo-home/scans) once, puts the GDB file viewer into its Lib/ and starts the program.
# Log in as "admin" / "admin". Remove demo-home/ to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
HOME_DIR="$PWD/demo-home"
[ -f "$HOME_DIR/VMDB.sqlite" ] || build-demo/tools/vzadmin/vzadmin demo "$HOME_DIR" --admin-password admin
# Sample scans that a registration moved into the store come back for the next try.
build-demo/tools/vzadmin/vzadmin demo-scans "$HOME_DIR" >/dev/null
# The GDB file viewer that the main window's "GDB파일뷰어®" starts, as built.
install -D -m 755 build-demo/src/app/Lib/TerravueViewer/TerravueViewer "$HOME_DIR/Lib/TerravueViewer/TerravueViewer"
# (with the survey-file reader process it starts, which the program finds beside its own executable)
install -D -m 755 build-demo/src/app/vzgisread "$HOME_DIR/Lib/TerravueViewer/vzgisread"
export VEZIZEDER_HOME="$HOME_DIR"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The program is built and the demo home is ready in $HOME_DIR, but there is no desktop" >&2
  echo "session to show it (neither DISPLAY nor WAYLAND_DISPLAY is set): run scripts/demo.sh" >&2
  echo "again from a desktop session." >&2
  exit 1
fi
exec build-demo/src/app/vezizeder
