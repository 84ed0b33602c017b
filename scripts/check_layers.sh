#!/usr/bin/env bash
# Checks that the includes between the folders of src/ follow the order of the layers: a file
# may include its own folder and folders of lower layers only. Prints every include that runs
# the other way; exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"
# Layer of each folder, lowest first; folders on one layer may not include each other.
declare -A layer=([base]=0 [demangle]=1 [decoder]=2 [analysis]=2 [listing]=3 [view]=4 [app]=5
                  [output]=6 [commands]=7 [cli]=8 [gui]=8)
bad=0
for file in $(find . -name '*.h' -o -name '*.cpp' | sort); do
  from=$(echo "$file" | cut -d/ -f2)
  [ -n "${layer[$from]+x}" ] || { echo "$file: folder $from has no layer"; bad=1; continue; }
  while read -r target; do
    to=${target%%/*}
    [ "$to" = "$from" ] && continue
    [ "$to" = "$target" ] && continue # no folder: a generated header
    if [ -z "${layer[$to]+x}" ]; then
      [ "$to" = "${target}" ] || echo "$file: includes $target from a folder with no layer"
      bad=1
    elif [ "${layer[$to]}" -ge "${layer[$from]}" ]; then
      echo "$file: includes $target, which is not below $from"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
[ "$bad" -eq 0 ] && echo "includes follow the layers"
exit "$bad"
