set(BENCH_DEPS_bench_dpll qorvy_zolv_dpll qorvy_rimsat)
# The DIMACS reader and generators are the SAT solver's unit-test ones.
target_include_directories(bench_dpll PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/rimsat)
