# Word operators on ADD arrays against BuDDy's bit vectors (Debian package
# libbdd-dev); without the library only the framework's rows run.
set(BENCH_DEPS_bench_add_array qorvy_core_enc qorvy_core_dd qorvy_kdd qorvy_core_wff
    qorvy_core_compile_symb_table qorvy_core_compile qorvy_core_cinit qorvy_core_node qorvy_core_utils)
target_include_directories(bench_add_array PRIVATE ${PROJECT_SOURCE_DIR}/tests)
find_path(QORVY_BUDDY_INCLUDE bdd.h)
find_library(QORVY_BUDDY_LIB bdd)
if(QORVY_BUDDY_INCLUDE AND QORVY_BUDDY_LIB)
  list(APPEND BENCH_DEPS_bench_add_array ${QORVY_BUDDY_LIB})
  target_sources(bench_add_array PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/add_array_buddy.cpp)
  target_compile_definitions(bench_add_array PRIVATE QORVY_HAVE_BUDDY=1)
  target_include_directories(bench_add_array PRIVATE ${QORVY_BUDDY_INCLUDE})
else()
  message(STATUS "bench_add_array: BuDDy (libbdd-dev) not found; comparison rows are skipped")
endif()
