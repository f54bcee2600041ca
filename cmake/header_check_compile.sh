#!/usr/bin/env bash
# The compiler launcher of the header checks. A header check proves that a header compiles on its
# own, which the compiler's front end decides: so the unit is only checked (no code, no debug
# information, no sanitizer instrumentation), and an empty object stands for it so that the build
# knows the check is done. Its dependency file is written as usual.
out=""
args=()
prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out="$arg"
  prev="$arg"
  case "$arg" in
    -fsanitize*|-fno-omit-frame-pointer|-g|-g[0-9]|-gz|-gz=*) ;;
    *) args+=("$arg") ;;
  esac
done
"${args[@]}" -fsyntax-only || exit
[ -n "$out" ] && : > "$out"
