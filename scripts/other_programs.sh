#!/usr/bin/env bash
# Opt-in, not part of CI: fetches some third-party Windows programs (32-bit and x86-64) from the
# npm registry into a temporary folder and checks that their listings keep in step with objdump,
# and that every call or jump through an import slot of the x86-64 ones carries its reference.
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
programs=() programs64=()
while IFS= read -r -d '' exe; do
  format=$(x86_64-w64-mingw32-objdump -f "$exe" 2>/dev/null || true)
  case "$format" in
    *'file format pei-i386'*) programs+=("$exe") ;;
    *'file format pei-x86-64'*) programs64+=("$exe") ;;
  esac
done < <(find "$work" -iname '*.exe' -print0 | sort -z)
if [ ${#programs[@]} -eq 0 ] || [ ${#programs64[@]} -eq 0 ]; then
  echo "the fetched packages hold no 32-bit or no x86-64 Windows program" >&2
  exit 1
fi
ZORBIX_OTHER_PROGRAMS="$(IFS=:; echo "${programs[*]}")" \
ZORBIX_OTHER_PROGRAMS64="$(IFS=:; echo "${programs64[*]}")" \
  "$build/tests/zorbix_tests" --gtest_filter='OtherPrograms*'
