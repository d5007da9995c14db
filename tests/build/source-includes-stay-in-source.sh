#!/usr/bin/env bash
# Usage: source-includes-stay-in-source.sh SOURCE_DIR
# Every quoted include under Source/ names a file beside the including file
# or under Source/ itself (BinaryData.h is generated into the build), so no
# code under Source/ reaches into tools/, tests/ or anywhere else.
set -u
source_dir=$1
status=0
while IFS= read -r -d '' file; do
    while IFS= read -r name; do
        [[ "$name" == BinaryData.h ]] && continue
        found="$(dirname "$file")/$name"
        [[ -f "$found" ]] || found="$source_dir/$name"
        if [[ ! -f "$found" || "$(realpath "$found")" != "$(realpath "$source_dir")"/* ]]; then
            echo "FAIL: ${file#"$source_dir"/} includes \"$name\", which is not under Source/"; status=1
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find "$source_dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
exit $status
