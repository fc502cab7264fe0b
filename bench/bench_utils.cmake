# The C++ runtime first, so that its symbols are not taken from weak copies
# inside the package archives.
set(BENCH_DEPS_bench_utils stdc++ qorvy_core_utils)
