#!/usr/bin/env bash
# Usage: juce-modules-seen.sh COMPILER "ALLOWED MODULES" "FORBIDDEN MODULES" [FLAGS...]
# A library compiled with FLAGS (its include folders and definitions) can
# include each allowed JUCE module and cannot find any forbidden one, so a
# forbidden include in it fails to build.
set -u
compiler=$1 allowed=$2 forbidden=$3
shift 3
flags=()
for flag in "$@"; do
    # An empty definition or folder from a generator expression that chose nothing.
    [[ "$flag" == "-D" || "$flag" == "-I" ]] || flags+=("$flag")
done

include_modules() {
    for module in "$@"; do printf '#include <%s/%s.h>\n' "$module" "$module"; done \
        | "$compiler" -std=c++17 -fsyntax-only "${flags[@]}" -x c++ - 2>&1
}

status=0
# shellcheck disable=SC2086
if ! out=$(include_modules $allowed); then
    echo "FAIL: the allowed modules ($allowed) should compile here:"; echo "$out" | head -20; status=1
fi
for module in $forbidden; do
    if out=$(include_modules "$module"); then
        echo "FAIL: <$module/$module.h> compiles here"; status=1
    # GCC says "No such file", clang "file not found".
    elif ! grep -qE "$module/$module.h'?:? (No such file|file not found)" <<<"$out"; then
        echo "FAIL: <$module/$module.h> failed, but not for want of the header:"; echo "$out" | head -20; status=1
    else
        echo "not found, as it should be: <$module/$module.h>"
    fi
done
exit $status
