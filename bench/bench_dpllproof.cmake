set(BENCH_DEPS_bench_dpllproof qorvy_zolv_dpll qorvy_zolv_theory qorvy_rimsat)
target_include_directories(bench_dpllproof PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit/rimsat ${PROJECT_SOURCE_DIR}/tests)
