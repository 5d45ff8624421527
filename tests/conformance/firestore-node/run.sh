#!/bin/sh
# Runs the conformance check; exit 77 tells ctest it was skipped.
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "conformance: node is not installed; skipped"
  exit 77
fi
if [ ! -d "$here/node_modules/@google-cloud/firestore" ] || [ ! -d "$here/node_modules/google-auth-library" ]; then
  echo "conformance: run 'npm ci' in $here first; skipped"
  exit 77
fi
exec node "$here/check.js" "$@"
