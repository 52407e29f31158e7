# Shared by the benchmark scripts: a Release build folder of each benchmark's
# own, and the statistics of pairs (A B, B A, ...).

# bench_build NAME TARGET...: configures build/bench/NAME (Release) and builds
# the targets there, leaving the shared build/ folder alone.
bench_build() {
  local dir="build/bench/$1"
  shift
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  if [[ ! -f $dir/build.ninja ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$dir" -j4 --target "$@" >/dev/null
  BENCH_DIR=$dir
}

# now_ns: a monotonic-enough wall clock in nanoseconds.
now_ns() { date +%s%N; }

# pair_ratios NAME_A NAME_B UNIT: reads "A B" per line (one pair each) and
# prints both medians and the median of the per-pair ratios A/B with its spread.
pair_ratios() { python3 "$(dirname "${BASH_SOURCE[0]}")/pair_ratios.py" "$@"; }
