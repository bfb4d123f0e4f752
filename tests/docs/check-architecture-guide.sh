#!/usr/bin/env bash
# The architecture guide stays true to the tree: every path in its code spans exists, and every
# name of code it gives (a function, a class, a test, a target) is found in the sources.
set -euo pipefail
set -f  # spans hold `*` and the like, never globs
root=$(cd "$(dirname "$0")/../.." && pwd)
guide="$root/docs/ARCHITECTURE.md"
sources=("$root"/{app,bench,converter,data,platform,render,tests,tools,window} "$root/CMakeLists.txt")
wrong=0
while IFS= read -r span; do
    for word in $span; do
        path=${word%[),.;:]}
        case "$path" in
            ./build/* | build* | -*) ;;
            */*)
                if [ ! -e "$root/$path" ]; then
                    echo "no such file or folder: $path" >&2
                    wrong=1
                fi
                ;;
        esac
    done
    if [[ $span =~ ^[A-Za-z_][A-Za-z0-9_:]*(\(\))?$ ]]; then
        name=${span%"()"}
        name=${name##*::}
        if ! grep -rqw --include='*.h' --include='*.cpp' --include='*.ui' --include='*.txt' \
            -- "$name" "${sources[@]}"; then
            echo "not found in the sources: $span" >&2
            wrong=1
        fi
    fi
done < <(grep -o '`[^`]*`' "$guide" | tr -d '`')
exit "$wrong"
