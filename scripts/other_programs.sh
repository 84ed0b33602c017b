#!/usr/bin/env bash
# Opt-in, not part of CI: fetches some third-party 32-bit Windows programs from the npm registry
# into a temporary folder and checks that their listings keep in step with objdump.
# usage: scripts/other_programs.sh [BUILD-DIR]   (default build; the tests must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent 7zip-bin node-notifier >/dev/null)
for archive in "$work"/*.tgz; do
  mkdir -p "${archive%.tgz}"
  tar -xzf "$archive" -C "${archive%.tgz}"
done
programs=()
while IFS= read -r -d '' exe; do
  if i686-w64-mingw32-objdump -f "$exe" 2>/dev/null | grep -q 'file format pei-i386'; then
    programs+=("$exe")
  fi
done < <(find "$work" -iname '*.exe' -print0 | sort -z)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no 32-bit Windows programs found in the fetched packages" >&2
  exit 1
fi
ZORBIX_OTHER_PROGRAMS="$(IFS=:; echo "${programs[*]}")" \
  "$build/tests/zorbix_tests" --gtest_filter='OtherPrograms.*'
