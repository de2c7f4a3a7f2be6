#!/usr/bin/env bash
# ctest names each GoogleTest case after its program's own listing, parameter values included.
# Every program lists its tests twice here: the two listings must agree, and no value may show as
# the raw bytes of an object. Such bytes hold pointers, which address-space randomisation moves
# from run to run, so the names would change with every build; the cure is a PrintTo beside the
# parameter's type.
#   check_test_names.sh PROGRAM...
set -uo pipefail
if (($# == 0)); then
  echo "check_test_names.sh: no programs given" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for program in "$@"; do
  name=$(basename "$program")
  stable=1
  if ! "$program" --gtest_list_tests >"$work/first" 2>"$work/errors" ||
    ! "$program" --gtest_list_tests >"$work/second" 2>>"$work/errors"; then
    echo "$name: listing its tests failed:"
    cat "$work/errors"
    status=1
    continue
  fi
  if ! diff "$work/first" "$work/second" >"$work/difference"; then
    echo "$name: the names of its tests differ between two runs:"
    cat "$work/difference"
    stable=0
  fi
  if grep -F -- '-byte object <' "$work/first" >"$work/raw"; then
    echo "$name: parameters shown as raw bytes (their type has no PrintTo):"
    cat "$work/raw"
    stable=0
  fi
  if ((stable)); then
    echo "$name: $(grep -c '^  ' "$work/first") names, the same in two runs"
  else
    status=1
  fi
done
exit "$status"
