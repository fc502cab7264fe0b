set(BENCH_DEPS_bench_api qorvy_zolv_api)
# The peer z3 through its C interface (Debian libz3-dev); without it the
# z3 side is skipped.
find_library(QORVY_BENCH_Z3_LIB z3)
find_path(QORVY_BENCH_Z3_INCLUDE z3.h)
if(QORVY_BENCH_Z3_LIB AND QORVY_BENCH_Z3_INCLUDE)
  target_compile_definitions(bench_api PRIVATE QORVY_HAVE_LIBZ3=1)
  target_include_directories(bench_api PRIVATE ${QORVY_BENCH_Z3_INCLUDE})
  target_link_libraries(bench_api PRIVATE ${QORVY_BENCH_Z3_LIB})
endif()
