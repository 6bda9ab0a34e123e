#!/usr/bin/env bash
# Refuses a clone whose path holds a letter that a tool of the build cannot take, with one line
# that names the letter and the tool, before anything is installed or built. README.md ("Where
# the clone may sit") tells what each one does.
#   scripts/check-clone-path.sh CALLER     CALLER names the script in the line
set -uo pipefail
caller=${1:-check-clone-path.sh}
# The path as the kernel has it, with a line break at its end kept.
clone=$(cd "$(dirname "$0")/.." && pwd -P && echo .) || exit 1
clone=${clone%$'\n.'}

refuse() {
    echo "$caller: the clone's path holds $1, which $2; move the clone to a folder without it" >&2
    exit 1
}

# Refuses the path when it holds the text, naming it and the tool.
refuse_text() {
    [[ $clone != *"$1"* ]] || refuse "$2" "$3"
}

refuse_text '\' 'a backslash (\)' 'CMake reads as a folder separator'
refuse_text ';' 'a semicolon (;)' 'CMake reads as the separator of a list'
refuse_text '"' 'a double quote (")' 'CMake writes unescaped into a file it reads'
refuse_text '${' 'a dollar sign before a brace (${)' 'CMake reads as a variable'
[[ $clone != *'$('*')'* ]] ||
    refuse 'a "$(" closed by a ")"' 'CMake hands make unescaped, as a variable'
refuse_text '#' 'a number sign (#)' 'CMake refuses in the name of a file a rule makes'
refuse_text '<' 'a less-than sign (<)' 'CMake refuses in the name of a file a rule makes'
refuse_text '>' 'a greater-than sign (>)' 'CMake refuses in the name of a file a rule makes'
refuse_text ':' 'a colon (:)' "make reads as the end of a rule's targets"
refuse_text '|' 'a vertical bar (|)' 'make reads as the start of order-only prerequisites'
refuse_text $'\t' 'a tab' 'make reads as a separator'
refuse_text $'\n' 'a line break' "CMake's check of the compiler fails on"
refuse_text $'\r' 'a carriage return' "the compiler's __FILE__ fails on"

# A "[" opens a group in a CMake list that only a "]" closes; a "]" without one fails as well.
depth=0
for ((i = 0; i < ${#clone}; i++)); do
    case ${clone:i:1} in
        '[') depth=$((depth + 1)) ;;
        ']') depth=$((depth - 1)) ;;
    esac
    ((depth >= 0)) || refuse 'a "]" without a "[" before it' "CMake's lists fail on"
done
((depth == 0)) || refuse 'a "[" without a "]" after it' 'CMake reads as the start of a group in a list'
