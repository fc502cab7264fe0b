set(BENCH_DEPS_bench_opts stdc++ qorvy_core_opt qorvy_core_cinit qorvy_core_utils)
