# BDD encoding against BuDDy (Debian package libbdd-dev) on the translated
# hardware models; without the library the program is not built.
set(BENCH_DEPS_bench_bdd_enc qorvy_core_cinit qorvy_shell_cinit qorvy_addons qorvy_core_enc_bdd qorvy_core_compile)
target_include_directories(bench_bdd_enc PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
find_path(QORVY_BUDDY_INCLUDE bdd.h)
find_library(QORVY_BUDDY_LIB bdd)
if(QORVY_BUDDY_INCLUDE AND QORVY_BUDDY_LIB)
  list(APPEND BENCH_DEPS_bench_bdd_enc ${QORVY_BUDDY_LIB})
  target_sources(bench_bdd_enc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bdd_enc_buddy.cpp)
  target_include_directories(bench_bdd_enc PRIVATE ${QORVY_BUDDY_INCLUDE})
else()
  message(STATUS "bench_bdd_enc: BuDDy (libbdd-dev) not found; the benchmark is skipped")
  set_target_properties(bench_bdd_enc PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
