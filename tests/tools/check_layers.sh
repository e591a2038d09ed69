#!/usr/bin/env bash
# Checks that includes between the folders of src/ only point down the floors of
# docs/ARCHITECTURE.md: a file may include its own folder and lower floors, never a higher one.
set -u
src=${1:-$(dirname "$0")/../../src}
declare -A floor=(
    [platform]=1 [text]=2 [ui]=3 [settings]=4 [i18n]=5 [recording]=6 [analysis]=7 [device]=7
    [display]=8 [report]=9 [resources]=9 [frame]=10 [app]=11 [cli]=11
)
bad=0
while IFS= read -r file; do
    dir=${file#"$src"/}
    dir=${dir%%/*}
    if [ -z "${floor[$dir]:-}" ]; then
        echo "$file: folder '$dir' has no floor in this check"
        bad=1
        continue
    fi
    while IFS= read -r target; do
        [ "$target" = "$dir" ] && continue
        if [ -z "${floor[$target]:-}" ]; then
            echo "$file: includes unknown folder '$target'"
            bad=1
        elif [ "${floor[$target]}" -ge "${floor[$dir]}" ]; then
            echo "$file: $dir (floor ${floor[$dir]}) includes $target (floor ${floor[$target]})"
            bad=1
        fi
    done < <(grep -oE '^#include "[a-z0-9_]+/' "$file" | sed 's/#include "//; s/\/$//' | sort -u)
done < <(find "$src" -name '*.cpp' -o -name '*.h' -o -name '*.inc' | sort)
[ $bad = 0 ] && echo "layers: every include points down"
exit $bad
