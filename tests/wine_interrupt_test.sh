#!/usr/bin/env bash
# wine_interrupt_test.sh - Ctrl-C while pewrol.exe waits for more of the
# directory file leaves the old card file whole and no new file beside it.
#
#   wine_interrupt_test.sh PEWROL.EXE SCRATCH-DIR WINE [WINE-ARGUMENT...]
#
# wine turns SIGINT into the console's Ctrl-C event, which reaches the
# program's console control handler as a Ctrl-C typed in a console would.
set -u
exe=$1 dir=$2
shift 2
wine=("$@")  # wine, or the command that starts it
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
old='MGC old card file, to stay whole'
printf '%s' "$old" > out.crd
mkfifo in.fifo
# Held open for reading and writing: no open of the FIFO waits, no write to it
# fails while pewrol.exe looks at the name, and its reads wait for more.
exec 3<> in.fifo
printf '        HEAD\n' >&3

"${wine[@]}" "$exe" in.fifo out.crd > console.txt &
pid=$!

# The new card file appears beside the old one once the directory file is open.
for _ in $(seq 100); do
  compgen -G '.pewrol-*' > /dev/null && break
  sleep 0.1
done
if ! compgen -G '.pewrol-*' > /dev/null; then
  echo "no new card file was made"; kill "$pid"; exit 1
fi
kill -INT "$pid"
for _ in $(seq 200); do  # 20 seconds at most
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
fail=0
if kill -KILL "$pid" 2> /dev/null; then echo "pewrol.exe did not end on Ctrl-C"; fail=1; fi
wait "$pid"
exec 3>&-

if grep -q 'Done!' console.txt; then echo "the run went on to Done!"; fail=1; fi
if [ "$(cat out.crd)" != "$old" ]; then echo "the old card file changed"; fail=1; fi
left=$(ls -A | grep -v -x -e out.crd -e in.fifo -e console.txt)
if [ -n "$left" ]; then echo "left behind: $left"; fail=1; fi
[ $fail = 0 ] && cd / && rm -rf "$dir"
exit $fail
