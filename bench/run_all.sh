#!/bin/sh
# Runs every benchmark it is given, each to its end whatever the ones before
# found, then says for each whether its goals held. The status is 0 only when
# every benchmark's did.
status=0
summary=""
for bench in "$@"; do
    "$bench"
    result=$?
    name=$(basename "$bench")
    if [ "$result" -eq 0 ]; then
        summary="$summary$name: held\n"
    else
        summary="$summary$name: NOT held (exit status $result)\n"
        status=1
    fi
    echo
done
printf 'Summary of the benchmarks:\n%b' "$summary"
if [ "$status" -eq 0 ]; then
    echo "Every benchmark held its goals."
else
    echo "A benchmark missed a goal or did not run."
fi
exit "$status"
