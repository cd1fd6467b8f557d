#!/usr/bin/env bash
# valgrind_check.sh <log directory>
# Runs valgrind_calls.R in R under memcheck against $DURVO_LIBRARY. Fails on
# any invalid read, write or free, and on memory definitely lost from a stack
# that passes through the library.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
logs=$1
mkdir -p "$logs"
name=$(basename "$DURVO_LIBRARY" .so)
log="$logs/valgrind-$name.log"
out="$logs/valgrind-$name.out"
rm -f "$log"
R -d "valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
      --num-callers=40 --log-file=$log" \
  --vanilla --slave -f "$here/valgrind_calls.R" --args "$here/testthat/helper-durvo.R" \
  >"$out" 2>&1 || { cat "$out"; echo "FAIL: R ended with an error"; exit 1; }
grep -q "valgrind calls done" "$out" || { cat "$out"; echo "FAIL: the calls did not finish"; exit 1; }

status=0
invalid=$(grep -cE "Invalid (read|write|free)|Mismatched free|Source and destination overlap" "$log" || true)
if [ "$invalid" != 0 ]; then
  grep -A12 -E "Invalid (read|write|free)|Mismatched free|Source and destination overlap" "$log" | head -80
  echo "FAIL: $invalid invalid memory accesses"
  status=1
fi
# One leak record runs from its "definitely lost" line to the next blank line.
ours=$(awk -v lib="$name.so" '
  /definitely lost in/ { record = $0; inside = 1; next }
  inside && /^==[0-9]+== *$/ { if (record ~ lib) { print record; count++ } inside = 0; next }
  inside { record = record "\n" $0 }
  END { exit 0 }' "$log")
if [ -n "$ours" ]; then
  echo "$ours" | head -80
  echo "FAIL: memory definitely lost from $name.so"
  status=1
fi
grep -E "ERROR SUMMARY|definitely lost:" "$log" | sed 's/^==[0-9]*== *//'
[ $status = 0 ] && echo "ok: $name under memcheck"
exit $status
