#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest; then builds everything again
# with AddressSanitizer and LeakSanitizer (build-asan/) and runs the whole suite there. The second
# pass runs also when the first failed, so one failure never hides another; the exit status is
# non-zero when either failed.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORIN_BUILD_DIR:-$here/build}
# A test's time limit only guards against a hang: it grows with the end-to-end tests' bounds.
timeout_for() { awk -v f="${1:-1}" 'BEGIN { printf "%d", 300 * (f > 1 ? f : 1) }'; }

plain() {
  # The benchmarks are built (not run) so that a change that breaks them shows here.
  QUORIN_BUILD_DIR=$build QUORIN_CMAKE_ARGS="-DQUORIN_BENCH=ON ${QUORIN_CMAKE_ARGS:-}" \
    bash "$here/scripts/build.sh" || return
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout "$(timeout_for "${QUORIN_E2E_SLOWDOWN:-}")")
}

# BSTR, VARIANT, reference counts, the PDF engine and the data files are where leaks, double frees
# and overruns hide, so the whole suite runs again under AddressSanitizer and LeakSanitizer.
# QUORIN_ASAN_TESTS names test targets (and their CTest labels) to narrow it; "" skips the step.
sanitized() {
  local asan_tests=$1
  local asan=${QUORIN_ASAN_BUILD_DIR:-$here/build-asan}
  bash "$here/scripts/install-deps.sh" || return
  cmake -S "$here" -B "$asan" -G Ninja -DQUORIN_ASAN=ON ${QUORIN_CMAKE_ARGS:-} >/dev/null || return
  local filter=()
  if [ "$asan_tests" = all ]; then
    cmake --build "$asan" -j "$(nproc)" || return
  else
    # shellcheck disable=SC2086
    cmake --build "$asan" -j "$(nproc)" --target $asan_tests || return
    filter=(-L "^($(echo "$asan_tests" | tr -s ' ' '|'))\$")
  fi
  # The sanitizers make the program several times slower: the end-to-end bounds grow with it.
  local slowdown=${QUORIN_E2E_SLOWDOWN:-3}
  (cd "$asan" && QUORIN_E2E_SLOWDOWN=$slowdown ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    ctest --output-on-failure -j "$(nproc)" --timeout "$(timeout_for "$slowdown")" "${filter[@]}")
}

plain
plain_status=$?
asan_tests=${QUORIN_ASAN_TESTS-all}
asan_status=0
if [ -n "$asan_tests" ]; then
  sanitized "$asan_tests"
  asan_status=$?
fi
if [ $plain_status -ne 0 ] || [ $asan_status -ne 0 ]; then
  echo "Failed: $([ $plain_status -ne 0 ] && echo "the plain pass ")$([ $asan_status -ne 0 ] && echo "the sanitizer pass")" >&2
  exit 1
fi
