set(BENCH_DEPS_bench_parser qorvy_core_parser qorvy_core_parser_psl qorvy_core_cinit
    qorvy_core_cmd qorvy_core_node qorvy_core_node_printers qorvy_core_node_normalizers
    qorvy_core_utils qorvy_core_opt qorvy_core_compile)
# The framework environment shared with the unit tests.
target_include_directories(${stem} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
