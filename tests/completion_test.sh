#!/usr/bin/env bash
# completion_test.sh COMPLETION-FILE - what bash offers at each place of a
# pewrol command line.
set -u
source "$1"
dir=$(mktemp -d) && trap 'rm -rf "$dir"' EXIT
cd "$dir" && touch list.txt old.crd OLD.CRD notes.doc "my cards.crd" && mkdir folder

fails=0
# expect "WHAT" "WANTED|WORDS|SORTED" WORD... : completes the last WORD.
expect() {
  local what=$1 want=$2
  shift 2
  COMP_WORDS=(pewrol "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _pewrol
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|')
  if [[ "${got%|}" != "$want" ]]; then
    echo "FAIL $what: got '${got%|}', want '$want'"
    fails=$((fails + 1))
  fi
}

expect "the options" "--|--codepage|--help|--list|--max-cards|--version|-h" -
expect "long options" "--|--codepage|--help|--list|--max-cards|--version" --
expect "a long option" "--version" --v
expect "any file as the directory file" "OLD.CRD|folder|list.txt|my cards.crd|notes.doc|old.crd" ""
expect "after an option" "list.txt" -h l
expect "after --" "list.txt" -- l
expect "card files and folders as the card file" "OLD.CRD|folder|my cards.crd|old.crd" list.txt ""
expect "a name with a blank" "my cards.crd" list.txt my
expect "card file after --" "OLD.CRD|folder|my cards.crd|old.crd" -- -x ""
expect "standard input as the directory file" "OLD.CRD|folder|my cards.crd|old.crd" - ""
expect "no options after the first file name" "" list.txt --
expect "nothing after the card file" "" list.txt old.crd ""
expect "code pages" "437|850|utf-8" --codepage ""
expect "no file for a number of cards" "" --max-cards ""
expect "an option's value is no file name" "--list" --codepage 437 --max-cards 5 --l
expect "files after options with values" "list.txt" --codepage 850 --max-cards 599 l
expect "the card file --list takes" "OLD.CRD|folder|my cards.crd|old.crd" --list ""
exit $((fails > 0))
