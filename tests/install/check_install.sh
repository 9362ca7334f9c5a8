#!/usr/bin/env bash
# check_install.sh BUILD_DIR -- installs the build into a staging prefix (cmake --install) and
# checks what lands there: the program and the launcher side by side, the link XScreenSaver runs,
# its settings panel, the .desktop entry, the icon and the manual page; the installed program
# answers from there, and every option of the settings panel is one the launcher takes and
# passes on to the program.
set -euo pipefail

build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
  echo "check_install: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$stage" >/dev/null

libexec=$stage/libexec/quillamorvestane
for program in "$libexec/quillamorvestane" "$libexec/quillamorvestane-saver"; do
  [[ -f $program && -x $program ]] || fail "$program is not there"
done
link=$stage/libexec/xscreensaver/quillamorvestane
[[ -L $link && $(readlink -f "$link") == "$libexec/quillamorvestane-saver" ]] ||
  fail "$link does not lead to the launcher"
config=$stage/share/xscreensaver/config/quillamorvestane.xml
entry=$stage/share/applications/screensavers/quillamorvestane.desktop
for file in "$config" "$entry" "$stage/share/icons/hicolor/128x128/apps/quillamorvestane.png" \
  "$stage/share/man/man6/quillamorvestane.6"; do
  [[ -s $file ]] || fail "$file is not there"
done
grep -qx "Exec=$libexec/quillamorvestane-saver -root" "$entry" || fail "$entry does not run the installed launcher"

version=$("$libexec/quillamorvestane" --version) || fail "the installed program does not answer --version"
[[ $version == "Quillamorvestane "* ]] || fail "the installed program says \"$version\""

# A stand-in for the program that writes the words it was given.
standin=$stage/standin
words=$stage/words
printf '#!/bin/sh\necho "$*" >"%s"\n' "$words" >"$standin"
chmod +x "$standin"
# What the link, run as XScreenSaver runs it (without its window), gives the program.
given() {
  rm -f "$words"
  env -u XSCREENSAVER_WINDOW -u DISPLAY "$link" -program "$standin" "$@" >/dev/null 2>&1 || return 1
  cat "$words"
}

# The panel's fixed command, without --root (that one needs a display): every setting at its
# default. Then each choice of the panel on top of it.
read -r -a fixed <<<"$(sed -n 's/.*<command arg="\([^"]*\)".*/\1/p' "$config")"
command=()
for word in "${fixed[@]}"; do
  [[ $word == --root ]] || command+=("$word")
done
expected="/s /lights:1 /speed:1 /logo:1 /fps:0 /flicker:1"
[[ $(given "${command[@]}") == "$expected" ]] || fail "the panel's command gives \"$(given "${command[@]}")\""
while read -r option; do
  read -r -a extra <<<"$option"
  got=$(given "${command[@]}" "${extra[@]}") || {
    fail "the launcher refuses the panel's \"$option\""
    continue
  }
  [[ $got != "$expected" ]] || fail "the panel's \"$option\" changes nothing"
done < <(sed -n 's/.*arg-\(un\)\{0,1\}set="\([^"]*\)".*/\2/p' "$config")
[[ $(given "${command[@]}" --lights 70 --speed fast --no-logo --fps --no-flicker) == \
  "/s /lights:2 /speed:2 /logo:0 /fps:1 /flicker:0" ]] || fail "the panel's choices are not passed on"

if ((failures > 0)); then
  exit 1
fi
echo "check_install: the staged installation is complete"
