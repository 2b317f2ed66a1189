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

expect "the options" "--|--codepage|--format|--help|--list|--max-cards|--version|-h" -
expect "long options" "--|--codepage|--format|--help|--list|--max-cards|--version" --
expect "a long option" "--version" --v
expect "any file as the directory file" "OLD.CRD|folder|list.txt|my cards.crd|notes.doc|old.crd" ""
expect "after an option" "list.txt" -h l
expect "after --" "list.txt" -- l
expect "card files and folders as the card file" "OLD.CRD|folder|my cards.crd|old.crd" list.txt ""
expect "a name with a blank" "my cards.crd" list.txt my
expect "card file after --" "OLD.CRD|folder|my cards.crd|old.crd" -- -x ""
expect "standard input as the directory file" "OLD.CRD|folder|my cards.crd|old.crd" - ""
expect "options after the first file name" "--codepage" list.txt --c
expect "options after the card file" "--max-cards" list.txt old.crd --m
expect "a file name after an option after the first" "OLD.CRD|folder|my cards.crd|old.crd" list.txt --codepage 437 ""
expect "a name beginning with - after the first is a file name" "" list.txt -cards.crd ""
expect "no options after --" "" list.txt -- --c
expect "nothing after the card file" "" list.txt old.crd ""
expect "formats" "crd|csv|json|people-csv|vcard" --format ""
expect "any file as an export's" "OLD.CRD|folder|list.txt|my cards.crd|notes.doc|old.crd" --format csv list.txt ""
expect "... also when it follows the first file name" "OLD.CRD|folder|list.txt|my cards.crd|notes.doc|old.crd" list.txt --format=json ""
expect "card files for crd" "OLD.CRD|folder|my cards.crd|old.crd" --format crd list.txt ""
expect "code pages" "437|850|utf-8" --codepage ""
expect "no file for a number of cards" "" --max-cards ""
expect "an option's value is no file name" "--list" --codepage 437 --max-cards 5 --l
expect "files after options with values" "list.txt" --codepage 850 --max-cards 599 l
expect "the card file --list takes" "OLD.CRD|folder|my cards.crd|old.crd" --list ""
exit $((fails > 0))
