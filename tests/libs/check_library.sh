#!/usr/bin/env bash
# check_library.sh <library> <openmp: gomp|kmpc> <libR: linked|process> <export lists...>
# Fails when the library's dynamic symbol table defines any name other than
# those of the lists (or lacks one), when SUNDIALS is not linked in, or when
# the OpenMP runtime is not the expected one or not recorded as needed.
# @library@ in a list stands for the library's file base name.
set -euo pipefail
library=$1 openmp=$2 libr=$3
shift 3
status=0
complain() { echo "FAIL: $*"; status=1; }

[ -f "$library" ] || { echo "FAIL: $library does not exist"; exit 1; }

name=$(basename "$library" .so)
expected=$(cat "$@" | sed -e 's/#.*//' -e 's/[[:space:]]//g' -e "s/@library@/$name/g" |
  grep -v '^$' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[A-Z]$/ {print $3}' | sed 's/@.*//' | sort -u)
extra=$(comm -13 <(echo "$expected") <(echo "$exported"))
missing=$(comm -23 <(echo "$expected") <(echo "$exported"))
[ -z "$extra" ] || complain "exported but not listed: $(echo $extra)"
[ -z "$missing" ] || complain "listed but not exported: $(echo $missing)"

# Exported names are C names: nothing mangled, nothing weak.
weak=$(nm -D --defined-only "$library" | awk '$2 ~ /^[VWuvw]$/ {print $3}')
[ -z "$weak" ] || complain "weak or unique exports: $(echo $weak)"

undefined=$(nm -D --undefined-only "$library" | awk '{print $2}' | sed 's/@.*//')
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

# SUNDIALS is linked in statically.
sundials=$(echo "$undefined" | grep -E '^(CVode|CVDls|CVDense|N_V|SUN|sun)' || true)
[ -z "$sundials" ] || complain "SUNDIALS functions left undefined: $(echo $sundials)"
grep -q sundials <<<"$needed" && complain "needs a shared SUNDIALS library"

case $openmp in
  gomp)
    runtime=libgomp.so.1
    entries="GOMP_parallel GOMP_loop_dynamic_start GOMP_loop_dynamic_next GOMP_loop_end_nowait"
    other='^__kmpc_' ;;
  kmpc)
    runtime=libomp.so.5
    entries="__kmpc_fork_call __kmpc_push_num_threads __kmpc_global_thread_num
             __kmpc_dispatch_init_4 __kmpc_dispatch_next_4"
    other='^GOMP_' ;;
  *) echo "unknown runtime $openmp"; exit 2 ;;
esac
for entry in $entries; do
  grep -qx "$entry" <<<"$undefined" || complain "OpenMP entry point $entry not used"
done
grep -qE "$other" <<<"$undefined" && complain "entry points of the other OpenMP runtime: \
$(echo "$undefined" | grep -E "$other" | tr '\n' ' ')"
grep -qx "$runtime" <<<"$needed" || complain "$runtime is not a needed library ($(echo $needed))"

case $libr in
  linked) grep -qx libR.so <<<"$needed" || complain "libR.so is not a needed library" ;;
  process) grep -q '^libR' <<<"$needed" && complain "links against libR, should take R from the process" ;;
esac
grep -qx Rf_error <<<"$undefined" || complain "R's Rf_error is not imported"
# R_init_<name> registers the .Call entries and keeps lookup by name.
for entry in R_registerRoutines R_useDynamicSymbols; do
  grep -qx "$entry" <<<"$undefined" || complain "R's $entry is not imported"
done

[ $status = 0 ] && echo "ok: $(basename "$library"): $(echo "$exported" | wc -l) exports, $runtime"
exit $status
