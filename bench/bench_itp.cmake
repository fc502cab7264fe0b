set(BENCH_DEPS_bench_itp qorvy_pelkor qorvy_aiger qorvy_rimsat)
target_include_directories(bench_itp PRIVATE ${PROJECT_SOURCE_DIR}/tests)
