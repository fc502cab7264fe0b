set(BENCH_DEPS_bench_writers qorvy_core_cinit qorvy_shell_cinit qorvy_addons qorvy_core_compile qorvy_shell_compile)
# The framework environment shared with the unit tests.
target_include_directories(${stem} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
