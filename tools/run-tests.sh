#!/usr/bin/env bash
# Builds and runs every test suite, then prints one closing line with the totals of all of them.
# With arguments, runs only the named suites.
#   release  g++ optimised build, warnings as errors
#   clang    the same with clang
#   asan     AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     ThreadSanitizer (the instances-on-threads tests are the ones that matter there)
#   fuzz     every fuzz target for FRC_FUZZ_SECONDS (default 60) over its corpus; each target
#            counts as one test, failed by any finding
#   windows  the DLL, frc.exe and the public-interface tests cross-built with mingw-w64, run under
#            Wine; frc.exe is compared with the release build's frc, which is built first
set -uo pipefail
cd "$(dirname "$0")/.."

suites=("$@")
((${#suites[@]})) || suites=(release clang asan tsan fuzz windows)

total_passed=0
total_failed=0
broken=()
failed_tests=()

# Adds the counts of one ctest summary ("95% tests passed, 3 tests failed out of 60").
count_ctest() {
  local log=$1 line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    return 1
  fi
  local failed all
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  all=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  total_passed=$((total_passed + all - failed))
  total_failed=$((total_failed + failed))
  # The names go into the closing lines too: a log cut to its end still says what failed.
  local name
  while IFS= read -r name; do
    failed_tests+=("$2: $name")
  done < <(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
             sed -nE 's/^[[:space:]]+[0-9]+ - (.*)$/\1/p')
  ((failed == 0))
}

run_preset() {
  local preset=$1 log
  log=$(mktemp)
  echo "== $preset"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset"; then
    echo "== $preset: the build failed"
    broken+=("$preset")
    return
  fi
  ctest --preset "$preset" 2>&1 | tee "$log"
  count_ctest "$log" "$preset" || broken+=("$preset")
  rm -f "$log"
}

run_fuzzers() {
  local corpus target
  echo "== fuzz"
  if ! cmake --preset fuzz >/dev/null || ! cmake --build --preset fuzz; then
    echo "== fuzz: the build failed"
    broken+=(fuzz)
    return
  fi
  for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    if fuzz/run-fuzzers.sh "$target" "${FRC_FUZZ_SECONDS:-60}"; then
      total_passed=$((total_passed + 1))
    else
      total_failed=$((total_failed + 1))
      broken+=("fuzz:$target")
    fi
  done
}

# The DLL, frc.exe and the tests cross-built with mingw-w64, run under Wine.
run_windows() {
  local log
  log=$(mktemp)
  tools/run-windows-tests.sh 2>&1 | tee "$log"
  count_ctest "$log" windows || broken+=(windows)
  rm -f "$log"
}

for suite in "${suites[@]}"; do
  case "$suite" in
    release | clang | asan | tsan) run_preset "$suite" ;;
    windows) run_windows ;;
    fuzz) run_fuzzers ;;
    *) echo "unknown suite: $suite"; broken+=("$suite") ;;
  esac
done

if ((${#failed_tests[@]})); then
  printf 'failed: %s\n' "${failed_tests[@]}"
fi
if ((${#broken[@]})); then
  echo "failing suites: ${broken[*]}"
fi
echo "total: $total_passed passed, $total_failed failed"
((${#broken[@]} == 0))
