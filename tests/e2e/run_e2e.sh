#!/usr/bin/env bash
# The window tests against the installed program: installs the build into a
# throw-away prefix and runs tests/e2e on a desktop of their own.
#   run_e2e.sh BUILD_DIR [unittest arguments...]
set -euo pipefail
# Absolute: the tests run from their own folder, and what they leave belongs
# in the build folder, not beside them.
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$(mktemp -d /tmp/grantwell-e2e-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
chmod 755 "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
export GRANTWELL_E2E_PREFIX=$prefix
export GRANTWELL_E2E_ARTIFACTS=$build/e2e-artifacts
if [ -x "$build/tests/e2e/drag_source" ]; then
  export GRANTWELL_E2E_DRAG_SOURCE=$build/tests/e2e/drag_source
fi
cd "$here"
python=(/usr/bin/python3 -W ignore::DeprecationWarning -m unittest -v)  # Debian's: pyatspi

# The ordinary account's suite: the whole session (X, buses, the window, the
# tests) runs as that account; root makes only what only root can make.
as_an_ordinary_account() {
  local account=nobody
  if [ "$(id -u)" -ne 0 ] || ! id "$account" >/dev/null 2>&1; then
    echo "ordinary account suite skipped: it needs root to start it as $account"
    return 0
  fi
  local fixtures artifacts
  fixtures=$(mktemp -d /tmp/grantwell-e2e-fixtures-XXXXXX)
  artifacts=$(mktemp -d /tmp/grantwell-e2e-account-XXXXXX)
  chmod 755 "$fixtures"
  chown "$account" "$artifacts"
  mkdir -p "$fixtures/closed/inner" "$fixtures/unlisted"
  echo notes >"$fixtures/closed/inner/notes.txt"
  chmod 700 "$fixtures/closed"             # two levels up, closed to the account
  touch "$fixtures/unlisted/a" "$fixtures/unlisted/b"
  chmod 711 "$fixtures/unlisted"            # entered, never listed
  echo "root's" >"$fixtures/roots.txt"      # not the account's
  chmod 644 "$fixtures/roots.txt"
  local status=0
  # One group of its own besides its primary one, as a member of a team has.
  setpriv --reuid="$account" --regid="$(id -g "$account")" --groups="$(getent group users | cut -d: -f3)" \
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME=/nonexistent \
    GRANTWELL_E2E_FIXTURES="$fixtures" GRANTWELL_E2E_ARTIFACTS="$artifacts" \
    "${python[@]}" ordinary_account || status=$?
  mkdir -p "$GRANTWELL_E2E_ARTIFACTS"
  cp -r "$artifacts"/. "$GRANTWELL_E2E_ARTIFACTS"/ 2>/dev/null || true
  rm -rf "$fixtures" "$artifacts"
  return $status
}

if [ $# -eq 0 ]; then
  status=0
  /usr/bin/python3 -W ignore::DeprecationWarning -m unittest discover -v -s . -p 'test_*.py' ||
    status=$?
  as_an_ordinary_account || status=$?
  exit $status
fi
if [ "$1" = ordinary_account ]; then
  as_an_ordinary_account
  exit
fi
exec "${python[@]}" "$@"
