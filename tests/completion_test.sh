#!/usr/bin/env bash
# completion_test.sh COMPLETION-FILE - what bash offers at each place of a
# pewrol command line: first the completion function called as bash calls
# it, then bash itself at a prompt in a pseudo-terminal, with a key press of
# Tab as a person gives it.
set -u
completion=$(realpath "$1")
source "$completion"
dir=$(mktemp -d) && trap 'rm -rf "$dir"' EXIT
cd "$dir" && touch list.txt old.crd OLD.CRD notes.doc "my cards.crd" book.xlsx people.csv parish.pdf && mkdir folder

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

options="--|--codepage|--format|--help|--list|--max-cards|--names|--paper|--sheet|--skip|--version"
expect "the options" "$options|-h" -
expect "long options" "$options" --
expect "a long option" "--version" --v
expect "any file as the directory file" "OLD.CRD|book.xlsx|folder|list.txt|my cards.crd|notes.doc|old.crd|parish.pdf|people.csv" ""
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
expect "the card file --list takes" "OLD.CRD|folder|my cards.crd|old.crd" --list ""
expect "--list exports a card file's cards to standard output" "OLD.CRD|folder|my cards.crd|old.crd" --list --format csv ""

# Each option's values; a number is no file name.
expect "formats" "crd|csv|directory|json|labels|people-csv|vcard|xlsx" --format ""
expect "a format begun" "xlsx" --format x
expect "code pages" "437|850|utf-8" --codepage ""
expect "label sheets" "5160|L7160" --sheet ""
expect "papers" "a4|letter" --paper ""
expect "the forms of names" "as-printed|title" --names ""
expect "no file for a number of cards" "" --max-cards ""
expect "no file for a number of labels" "" --skip ""
expect "an option's value is no file name" "--list" --codepage 437 --max-cards 5 --l
expect "files after options with values" "list.txt" --codepage 850 --max-cards 599 --sheet L7160 --skip 3 l
# "--format=VALUE": bash makes "=" a word of its own.
expect "formats after =" "crd|csv|directory|json|labels|people-csv|vcard|xlsx" --format =
expect "a format begun after =" "people-csv" --format = p
expect "an export's files also when --format follows the first file name" "folder|people.csv" list.txt --format=csv ""
expect "a value after = is no file name" "list.txt" --format = csv --paper = a4 l

# The output's files follow the format.
expect "workbooks and folders for xlsx" "book.xlsx|folder" --format xlsx list.txt ""
expect "CSV files for csv" "folder|people.csv" --format=csv list.txt ""
expect "CSV files for people-csv" "folder|people.csv" --format people-csv list.txt ""
expect "PDF files for labels" "folder|parish.pdf" --format labels --sheet 5160 list.txt ""
expect "PDF files for the directory" "folder|parish.pdf" --paper a4 --format directory list.txt ""
expect "card files for crd" "OLD.CRD|folder|my cards.crd|old.crd" --format crd list.txt ""
expect "the last --format counts" "book.xlsx|folder" --format csv --format xlsx list.txt ""

# bash at a prompt: each line is typed with its Tab presses into an
# interactive bash that has sourced the completion; `pewrol` there prints its
# arguments, one <...> each, so that Enter shows what the line became. A line
# without Enter is to list the choices, and is then wiped (Ctrl-U).
if ! /usr/bin/python3 - "$completion" "$dir" <<'EOF'; then
import fcntl, os, pty, select, struct, sys, termios, time

completion, folder = sys.argv[1], sys.argv[2]
cases = [
    ("an option completed", "pewrol --form\t\n", "<--format>"),
    ("a format after =", "pewrol --format=xl\t\n", "<--format=xlsx>"),
    ("a sheet", "pewrol --sheet L\t\n", "<--sheet><L7160>"),
    ("the names form", "pewrol --names t\t\n", "<--names><title>"),
    ("the workbook as the output", "pewrol --format xlsx list.txt b\t\n", "<--format><xlsx><list.txt><book.xlsx>"),
    ("the formats listed", "pewrol --format \t", "crd csv directory json labels people-csv vcard xlsx"),
    ("the papers listed", "pewrol --paper \t", "a4 letter"),
]

pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "dumb", "HOME": folder, "INPUTRC": "/dev/null",
           "PS1": "$ ", "LC_ALL": "C"}
    os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 200, 0, 0))

seen = b""
def read_until(want, timeout=20):
    """Reads what bash writes until `want` has come (True) or the time is up (False)."""
    global seen
    end = time.monotonic() + timeout
    while want not in seen:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return False
        try:
            seen += os.read(fd, 4096)
        except OSError:
            return False
    return True

def send(text):
    os.write(fd, text.encode())

send("bind 'set show-all-if-ambiguous on'; bind 'set completion-query-items 0'; bind 'set page-completions off'\n")
send(f"source '{completion}'; pewrol() {{ printf '<%s>' \"$@\"; echo; }}; echo READY\n")
fails = 0
if not read_until(b"READY\r\n"):
    print("FAIL bash at a prompt did not start:", seen.decode(errors="replace"))
    sys.exit(1)
for what, keys, want in cases:
    seen = b""
    send(keys)
    # A listing is in columns: each choice in order, blanks between.
    words = want.split(" ")
    if not read_until(words[-1].encode()):
        print(f"FAIL {what} at a prompt: want {want!r}, the terminal shows {seen.decode(errors='replace')!r}")
        fails += 1
    elif len(words) > 1:
        shown = seen.decode(errors="replace").split()
        if [w for w in shown if w in words] != words:
            print(f"FAIL {what} at a prompt: want {want!r}, the terminal shows {seen.decode(errors='replace')!r}")
            fails += 1
    if not keys.endswith("\n"):
        send("\x15")
send("exit\n")
os.waitpid(pid, 0)
sys.exit(1 if fails else 0)
EOF
  fails=$((fails + 1))
fi
exit $((fails > 0))
