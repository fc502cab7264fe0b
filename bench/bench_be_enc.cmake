set(BENCH_DEPS_bench_be_enc qorvy_core_enc_be qorvy_core_enc_bool qorvy_core_enc qorvy_core_be
    qorvy_core_rbc qorvy_core_dag qorvy_core_dd qorvy_kdd qorvy_core_wff qorvy_core_compile_symb_table
    qorvy_core_compile qorvy_core_cinit qorvy_core_node qorvy_core_utils)
# The framework environment shared with the unit tests.
target_include_directories(${stem} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
