set(BENCH_DEPS_bench_rbc qorvy_core_rbc qorvy_core_dag qorvy_core_opt qorvy_core_cinit
    qorvy_core_utils qorvy_core_node)
# The framework environment shared with the unit tests.
target_include_directories(${stem} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
