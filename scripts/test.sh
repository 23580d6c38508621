#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   native   build/native   the Linux build, ctest
#   windows  build/windows  the mingw-w64 build, ctest with each test under Wine
#   release  build/windows  scripts/release.sh: the release zip made and checked as for an
#                           office (it reuses the Windows build; the zip is not kept)
#   asan     build/asan     the Linux build with AddressSanitizer + UBSan, ctest
#   tsan     build/tsan     the Linux build with clang, ThreadSanitizer (-O1 -g) and the
#                           thread-safety analysis as errors, ctest; the kill test
#                           takes $CRASH_TRIALS (default here 20) trials instead of 60
#   fuzz     build/fuzz     the whole-import fuzz target (fuzz/fuzz_import.cpp) for
#                           $FUZZ_SECONDS (default 60) seconds from its seeds; longer runs of
#                           every target: fuzz/run.sh
# Usage: bash scripts/test.sh [native] [windows] [release] [asan] [tsan] [fuzz]
#        (no argument: all six)
# Environment: JOBS (parallel jobs, default 2), CTEST_ARGS (extra ctest arguments, e.g. "-R Cdx"),
#              WINEPREFIX (default $HOME/.wine-importador).
# Ends with one line "Total: N passed, N failed, N skipped" (skipped tests are not counted as
# passed) and exits non-zero if any part failed.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-2}
read -r -a EXTRA_CTEST <<<"${CTEST_ARGS:-}"

bash "$ROOT/scripts/setup.sh" || { echo "test.sh: setup failed"; echo "Total: 0 passed, 1 failed, 0 skipped"; exit 1; }

phases=("$@")
((${#phases[@]})) || phases=(native windows release asan tsan fuzz)

total_passed=0
total_failed=0
total_skipped=0
report=()
wine_started=0

stop_wine() {
  if ((wine_started)); then sh "$ROOT/cmake/wine-run.sh" --stop; wine_started=0; fi
}
trap stop_wine EXIT

# Prints the interesting part of a failed build's log.
show_build_failure() {
  local log=$1
  echo "---- build errors (full log: $log) ----"
  grep -nE "error|Error|undefined reference|multiple definition" "$log" | head -n 80
  echo "---- end of build log ----"
  tail -n 25 "$log"
}

# run_phase NAME BUILD_DIR [CMAKE_ARGS...]
run_phase() {
  local name=$1 dir=$2
  shift 2
  local start=$SECONDS
  mkdir -p "$dir"
  echo "==> [$name] configure + build ($dir)"
  if ! cmake -S "$ROOT" -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
    tail -n 40 "$dir/configure.log"
    echo "==> [$name] configure FAILED"
    report+=("$name: configure failed ($((SECONDS - start)) s)")
    total_failed=$((total_failed + 1))
    return 1
  fi
  if ! cmake --build "$dir" -j "$JOBS" >"$dir/build.log" 2>&1; then
    show_build_failure "$dir/build.log"
    echo "==> [$name] build FAILED"
    report+=("$name: build failed ($((SECONDS - start)) s)")
    total_failed=$((total_failed + 1))
    return 1
  fi
  local built=$((SECONDS - start))
  echo "==> [$name] built in ${built} s; running tests"

  if [[ $name == windows ]]; then
    local t0=$SECONDS
    wine_started=1
    sh "$ROOT/cmake/wine-run.sh" --init || {
      report+=("$name: the Wine prefix $WINEPREFIX could not be created")
      total_failed=$((total_failed + 1))
      return 1
    }
    ((SECONDS - t0 > 2)) && echo "==> [$name] Wine prefix $WINEPREFIX ready in $((SECONDS - t0)) s"
  fi

  local log="$dir/ctest.log" rc
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "${EXTRA_CTEST[@]}" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  [[ $name == windows ]] && stop_wine

  local line passed=0 failed=0 count=0 skipped=0
  line=$(grep -E "tests passed, [0-9]+ tests? failed out of [0-9]+" "$log" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=${BASH_REMATCH[1]}
    count=${BASH_REMATCH[2]}
    # ctest counts a skipped test among those that did not fail; it lists each one as
    # "(Skipped)" under "The following tests did not run". They are counted apart, so that a
    # test that silently stops running shows in the summary.
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)[[:space:]]*$' "$log")
    passed=$((count - failed - skipped))
  fi
  local secs=$((SECONDS - start))
  if ((count == 0)); then
    report+=("$name: no test ran ($secs s)")
    total_failed=$((total_failed + 1))
    return 1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  report+=("$name: $passed passed, $failed failed, $skipped skipped (build ${built} s, total $secs s)")
  if ((rc != 0 || failed != 0)); then
    return 1
  fi
  return 0
}

# The fuzz target counts as one test: it passes when a bounded run finds nothing.
run_fuzz() {
  local dir=$ROOT/build/fuzz start=$SECONDS log=$ROOT/build/fuzz/run.log
  mkdir -p "$dir"
  echo "==> [fuzz] build + ${FUZZ_SECONDS:-60} s of fuzz_import ($dir)"
  if FUZZ_WORK=$dir FUZZ_SECONDS=${FUZZ_SECONDS:-60} JOBS=$JOBS \
      bash "$ROOT/fuzz/run.sh" fuzz_import >"$log" 2>&1; then
    report+=("fuzz: 1 passed, 0 failed, 0 skipped ($((SECONDS - start)) s)")
    total_passed=$((total_passed + 1))
    return 0
  fi
  tail -n 40 "$log"
  echo "==> [fuzz] FAILED (log: $log, inputs: $dir/artifacts)"
  report+=("fuzz: 0 passed, 1 failed, 0 skipped ($((SECONDS - start)) s)")
  total_failed=$((total_failed + 1))
  return 1
}

# The release counts as one test: it passes when the zip is made, which it is only when every
# check of scripts/release.sh passed.
run_release() {
  local start=$SECONDS log=$ROOT/build/release.log out=$ROOT/build/release-check
  mkdir -p "$ROOT/build"
  echo "==> [release] scripts/release.sh (build/windows)"
  if JOBS=$JOBS RELEASE_OUT=$out bash "$ROOT/scripts/release.sh" >"$log" 2>&1; then
    tail -n 2 "$log"
    rm -rf "$out"
    report+=("release: 1 passed, 0 failed, 0 skipped ($((SECONDS - start)) s)")
    total_passed=$((total_passed + 1))
    return 0
  fi
  tail -n 40 "$log"
  echo "==> [release] FAILED (log: $log)"
  # The reason goes into the summary too: a CI log is often read from its end only.
  local why
  why=$(grep -E "^(release\.sh|gui_test): " "$log" | tail -n 1)
  report+=("release: 0 passed, 1 failed, 0 skipped ($((SECONDS - start)) s)${why:+ - $why}")
  total_failed=$((total_failed + 1))
  return 1
}

export WINEPREFIX=${WINEPREFIX:-${HOME:-/root}/.wine-importador}
export WINEDEBUG=${WINEDEBUG:--all}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

status=0
for phase in "${phases[@]}"; do
  case $phase in
    native)
      run_phase native "$ROOT/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1 ;;
    windows)
      run_phase windows "$ROOT/build/windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" || status=1 ;;
    asan)
      run_phase asan "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DIMPORTADOR_SANITIZE=ON || status=1 ;;
    tsan)
      # Every program runs several times slower under ThreadSanitizer: the kill test, which
      # imports once per trial, takes fewer trials (still enough to see both outcomes).
      # Built with clang, whose thread-safety analysis checks the written thread contracts
      # (GUARDED_BY, REQUIRES) as errors.
      CC=clang CXX=clang++ CRASH_TRIALS=${CRASH_TRIALS:-20} run_phase tsan "$ROOT/build/tsan" \
        -DCMAKE_BUILD_TYPE=Debug -DIMPORTADOR_TSAN=ON || status=1 ;;
    release)
      run_release || status=1 ;;
    fuzz)
      run_fuzz || status=1 ;;
    *)
      echo "test.sh: unknown part '$phase' (native, windows, release, asan, tsan, fuzz)"
      status=1 ;;
  esac
done

echo
echo "==> Summary"
for r in "${report[@]}"; do echo "    $r"; done
echo "Total: $total_passed passed, $total_failed failed, $total_skipped skipped"
exit $status
