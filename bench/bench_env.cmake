set(BENCH_DEPS_bench_env qorvy_zolv_env qorvy_rimsat)
# The DIMACS reader and generators are the SAT solver's unit-test ones.
target_include_directories(bench_env PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/rimsat)
