# Reordering of kdd against BuDDy's (Debian package libbdd-dev) on the same
# functions; without the library only the kdd rows run.
set(BENCH_DEPS_bench_kdd_reorder qorvy_kdd)
find_path(QORVY_BUDDY_INCLUDE bdd.h)
find_library(QORVY_BUDDY_LIB bdd)
if(QORVY_BUDDY_INCLUDE AND QORVY_BUDDY_LIB)
  list(APPEND BENCH_DEPS_bench_kdd_reorder ${QORVY_BUDDY_LIB})
  target_compile_definitions(bench_kdd_reorder PRIVATE QORVY_HAVE_BUDDY=1)
  target_include_directories(bench_kdd_reorder PRIVATE ${QORVY_BUDDY_INCLUDE})
endif()
