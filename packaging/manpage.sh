#!/usr/bin/env bash
# Makes a program's compressed manual page from its --help and --version,
# with the sections of INCLUDE. For klv7306 each command's own --help
# becomes a section of its own.
# Usage: manpage.sh HELP2MAN PROGRAM INCLUDE OUT.1.gz
set -euo pipefail
help2man=$1 program=$2 include=$3 out=$4
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$include" "$work/include.h2m"
if [ "$(basename "$program")" = klv7306 ]; then
    for command in archive monitor convert ports recover stats; do
        {
            echo "[COMMAND ${command^^}]"
            echo ".nf"
            # Backslashes and leading dots are troff's: keep them as text.
            "$program" "$command" --help 2>&1 | sed -e 's/\\/\\e/g' -e 's/^\./\\\&./'
            echo ".fi"
        } >>"$work/include.h2m"
    done
fi
"$help2man" --no-info --no-discard-stderr --locale=C.UTF-8 --include="$work/include.h2m" \
    --output="$work/page.1" "$program"
gzip -9n -c "$work/page.1" >"$out"
