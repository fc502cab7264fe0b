set(BENCH_DEPS_bench_aiger qorvy_pelkor qorvy_aiger)
# The competition-file list is the tests' own.
target_include_directories(bench_aiger PRIVATE ${PROJECT_SOURCE_DIR}/tests)
