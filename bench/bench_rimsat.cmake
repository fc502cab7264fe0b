set(BENCH_DEPS_bench_rimsat qorvy_rimsat)
# The DIMACS reader and generators are the unit tests' own.
target_include_directories(bench_rimsat PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/rimsat)
