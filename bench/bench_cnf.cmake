set(BENCH_DEPS_bench_cnf qorvy_pelkor qorvy_aiger qorvy_rimsat)
# The competition-file list and the AIG evaluator are the tests' own.
target_include_directories(bench_cnf PRIVATE ${PROJECT_SOURCE_DIR}/tests)
