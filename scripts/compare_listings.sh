#!/usr/bin/env bash
# Compares the listings two builds of the batch tool write for the same inputs: the bundled
# sample, the MinGW test programs, the benchmark programs once built, the fixture images and
# random raw files in both modes.
#
#   scripts/compare_listings.sh [--all-outputs] OLD-DASM NEW-DASM [BUILD-DIR] [RANDOM-COUNT]
#
# BUILD-DIR is the build that holds the fixture image writer and the MinGW programs (default
# build). With --all-outputs, NEW's listing is also taken through -o FILE and through a pipe and
# each compared with OLD's stdout. Prints one line per difference and a count; exits 1 when any
# listing differs.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: compare_listings.sh [--all-outputs] OLD-DASM NEW-DASM [BUILD-DIR] [RANDOM-COUNT]"
all_outputs=0
if [ "${1:-}" = "--all-outputs" ]; then
  all_outputs=1
  shift
fi
old=$(realpath "${1:?$usage}")
new=$(realpath "${2:?$usage}")
build=$(realpath "${3:-build}")
count=${4:-300}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/zorbix_fixture_images" "$work/in" "$count"
inputs=("$PWD/samples/hello.exe" "$work"/in/*)
for f in "$build"/tests/mingw/*.exe "$build"/tests/mingw/*.dll "$build"/tests/mingw/*/*.exe "$build"/tests/mingw/*/*.dll "$build"/bench/*.exe "$build"/bench/*_program/*.exe; do
  [ -f "$f" ] && inputs+=("$f")
done

compared=0 differ=0
run() { # tool out args... ; runs in a folder of its own so working files never meet
  local tool=$1 out=$2
  shift 2
  mkdir -p "$out.d"
  (cd "$out.d" && "$tool" "$@" >"$out" 2>"$out.err") || true
}
for f in "${inputs[@]}"; do
  modes=("")
  case "$f" in *.bin) modes=("--32" "--16" "--32 --offset 11" "--16 --offset 101") ;; esac
  for m in "${modes[@]}"; do
    # shellcheck disable=SC2086
    run "$old" "$work/old" $m "$f"
    # shellcheck disable=SC2086
    run "$new" "$work/new" $m "$f"
    compared=$((compared + 1))
    if ! cmp -s "$work/old" "$work/new" || ! cmp -s "$work/old.err" "$work/new.err"; then
      differ=$((differ + 1))
      echo "differs: $(basename "$f") ${m:-(default)}"
    fi
    [ "$all_outputs" -eq 1 ] || continue
    rm -f "$work/new.file"
    # shellcheck disable=SC2086
    run "$new" "$work/new.stdout" $m -o "$work/new.file" "$f"
    # shellcheck disable=SC2086
    (cd "$work/new.d" && "$new" $m "$f" 2>/dev/null | cat >"$work/new.pipe") || true
    compared=$((compared + 2))
    for way in file pipe; do
      if ! cmp -s "$work/old" "$work/new.$way"; then
        [ "$way" = file ] && [ ! -e "$work/new.file" ] && [ ! -s "$work/old" ] && continue
        differ=$((differ + 1))
        echo "differs through $way: $(basename "$f") ${m:-(default)}"
      fi
    done
  done
done
echo "$compared listings compared, $differ differ"
[ "$differ" -eq 0 ]
