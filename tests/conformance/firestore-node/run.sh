#!/bin/sh
# Runs the conformance check; exit 77 tells ctest it was skipped. Under CI
# (CI=true) a check that cannot run is a failure: a fresh machine either runs
# it or says loudly why not.
here=$(dirname "$0")
skip() {
  echo "conformance: $1"
  if [ "${CI:-}" = "true" ]; then
    echo "conformance: CI=true, so this is a failure (run scripts/bootstrap)"
    exit 1
  fi
  exit 77
}
if ! command -v node >/dev/null 2>&1; then
  skip "node is not installed; skipped"
fi
if [ ! -d "$here/node_modules/@google-cloud/firestore" ] || [ ! -d "$here/node_modules/google-auth-library" ]; then
  skip "run 'npm ci' in $here first; skipped"
fi
exec node "$here/check.js" "$@"
