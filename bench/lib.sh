# Shared by the benchmark scripts: a Release build folder of each benchmark's
# own, quick mode, and the statistics of pairs (A B, B A, ...).
#
# Quick mode, for checking that a benchmark still runs: with NUBO_BENCH_QUICK=1
# a script runs one pair at its smallest size, still checks every reply it
# times, and exits non-zero when its setup or a reply is wrong. Its figures
# mean nothing. NUBO_BENCH_BUILD_DIR names a configured build folder to build
# the programs in instead of build/bench/NAME (the tests use their own build).

# A failure inside $(...) fails the script too, so a timed call that fails is
# never read as a figure.
shopt -s inherit_errexit

# bench_quick: true in quick mode.
bench_quick() { [[ ${NUBO_BENCH_QUICK:-} == 1 ]]; }

# bench_pairs GIVEN DEFAULT: how many pairs to run: GIVEN when the user gave
# one, 1 in quick mode, else DEFAULT.
bench_pairs() { bench_value "$1" "$2" 1; }

# bench_value GIVEN DEFAULT QUICK: GIVEN when given, QUICK in quick mode, else DEFAULT.
bench_value() {
  if [[ -n $1 ]]; then echo "$1"; elif bench_quick; then echo "$3"; else echo "$2"; fi
}

# bench_build NAME TARGET...: configures build/bench/NAME (Release) and builds
# the targets there, leaving the shared build/ folder alone; or builds them in
# NUBO_BENCH_BUILD_DIR when set. Builds in one folder take turns.
bench_build() {
  local dir="${NUBO_BENCH_BUILD_DIR:-build/bench/$1}"
  shift
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  mkdir -p "$dir"
  (
    flock 9
    if [[ ! -f $dir/build.ninja ]]; then
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$dir" -j4 --target "$@" >/dev/null
  ) 9>"$dir/.bench-build.lock"
  BENCH_DIR=$dir
}

# now_ns: a monotonic-enough wall clock in nanoseconds.
now_ns() { date +%s%N; }

# pair_ratios NAME_A NAME_B UNIT: reads "A B" per line (one pair each) and
# prints both medians and the median of the per-pair ratios A/B with its spread.
pair_ratios() { python3 "$(dirname "${BASH_SOURCE[0]}")/pair_ratios.py" "$@"; }
