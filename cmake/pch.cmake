# Precompiled headers by target name (QORVY_PCH), applied once every target
# exists so that package and test directories need not know of them.
#
# Under the sanitizers a solver source spends a fifth to a third of its
# compile time parsing the standard library, GMP and the term manager; each
# family below parses its headers once and every member reuses that. A
# precompiled header is only valid for sources compiled with the same flags
# and macros as the header was, so each family's header is built by a
# target of its own with exactly its members' flags (libraries at the
# project's level, test programs at QORVY_TEST_CXX_FLAGS), and -Winvalid-pch
# (which CMake adds) turns any mismatch into a warning. The headers come in
# through -include, ahead of everything: a member may rely on no header it
# does not include itself, which builds without QORVY_PCH keep checking.

# Every build-system target of a directory and the directories below it
# (cmake/unity.cmake uses it too).
function(qorvy_pch_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qorvy_pch_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(NOT QORVY_PCH)
  return()
endif()

# The header host of a family: an object library of one empty C++ source
# whose only product is the precompiled header.
function(qorvy_pch_host host)
  set(src ${PROJECT_BINARY_DIR}/pch/${host}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled header of ${host} is built with this file.\n")
  endif()
  add_library(${host} OBJECT ${src})
  target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_precompile_headers(${host} PRIVATE ${ARGN})
endfunction()

# Headers shared by most of the solver's sources: none generated, so the
# header can be built before any generator has run.
set(qorvy_pch_zolv_headers
  <algorithm> <cstdint> <cstdlib> <cstring> <functional> <map> <memory>
  <set> <sstream> <string> <utility> <vector> <gmpxx.h>
  <zolv/utils/exception.h> <zolv/utils/hashmap.h> <zolv/utils/qnumber.h>
  <zolv/terms/termmanager.h>)

# The solver's libraries.
qorvy_pch_host(qorvy_pch_zolv ${qorvy_pch_zolv_headers})
# Shared libraries are compiled position-independent, and so must their
# header be.
if(QORVY_SHARED_LIBS)
  set_target_properties(qorvy_pch_zolv PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

# The framework's libraries (core, shell, add-ons): most of their files are
# compiled on their own (src/unity_alone.txt), and half of such a file's
# time went to parsing the standard library and the core's basic headers.
set(qorvy_pch_framework_headers
  <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <map> <string>
  <unordered_map> <unordered_set> <utility> <vector>
  <core/utils/TamrixEnv.h> <core/utils/utils.h> <core/utils/ErrorMgr.h>
  <core/utils/StreamMgr.h> <core/utils/Logger.h> <core/node/node.h>
  <core/node/printers/MasterPrinter.h> <core/opt/opt.h> <core/opt/OptsHandler.h>
  <core/compile/compile.h> <core/compile/symb_table/SymbTable.h>
  <core/wff/ExprMgr.h>)
qorvy_pch_host(qorvy_pch_framework ${qorvy_pch_framework_headers})
if(QORVY_SHARED_LIBS)
  set_target_properties(qorvy_pch_framework PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

# The solver's unit test programs: the test framework header first, as in
# the shared test header of qorvy_test_common.
if(TARGET qorvy_test_common)
  find_package(GTest REQUIRED)
  qorvy_pch_host(qorvy_pch_zolv_tests <gtest/gtest.h> ${qorvy_pch_zolv_headers} <random>)
  qorvy_no_string_restrict_warning(qorvy_pch_zolv_tests)
  if(QORVY_TEST_CXX_FLAGS)
    separate_arguments(qorvy_pch_test_flags UNIX_COMMAND "${QORVY_TEST_CXX_FLAGS}")
    target_compile_options(qorvy_pch_zolv_tests PRIVATE ${qorvy_pch_test_flags})
  endif()
  target_link_libraries(qorvy_pch_zolv_tests PRIVATE GTest::gtest_main GTest::gtest qorvy_test_common)
  # The framework's test programs (core, shell, add-ons): a tenth of a test
  # file's time went to the framework's basic headers.
  qorvy_pch_host(qorvy_pch_framework_tests <gtest/gtest.h> ${qorvy_pch_framework_headers})
  qorvy_no_string_restrict_warning(qorvy_pch_framework_tests)
  if(QORVY_TEST_CXX_FLAGS)
    target_compile_options(qorvy_pch_framework_tests PRIVATE ${qorvy_pch_test_flags})
  endif()
  target_link_libraries(qorvy_pch_framework_tests PRIVATE GTest::gtest_main GTest::gtest qorvy_test_common)
endif()

# The utilities lie below the term manager (their tests bring stand-ins
# of its classes): they keep to their own includes.
qorvy_pch_targets(${PROJECT_SOURCE_DIR} qorvy_pch_all)
list(REMOVE_ITEM qorvy_pch_all qorvy_zolv_utils zolv_utils_unit_tests)
foreach(t ${qorvy_pch_all})
  get_target_property(type ${t} TYPE)
  get_target_property(own_flags ${t} QORVY_OWN_FLAGS)
  if(own_flags)
    continue()
  endif()
  if(t MATCHES "^qorvy_zolv_" AND type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM qorvy_pch_zolv)
    add_dependencies(${t} qorvy_pch_zolv)
  elseif(t MATCHES "^qorvy_(core|shell|addons)_" AND type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM qorvy_pch_framework)
    add_dependencies(${t} qorvy_pch_framework)
    # Generated scanners and parsers keep to their own includes.
    get_target_property(srcs ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    foreach(src ${srcs})
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
      if(abs MATCHES "^${PROJECT_BINARY_DIR}/")
        set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  elseif(t MATCHES "^zolv_.*_unit_tests$" AND type STREQUAL "EXECUTABLE" AND TARGET qorvy_pch_zolv_tests)
    set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM qorvy_pch_zolv_tests)
    add_dependencies(${t} qorvy_pch_zolv_tests)
  elseif(t MATCHES "^test_(core|shell|addons|kesto)(_|$)" AND type STREQUAL "EXECUTABLE" AND TARGET qorvy_pch_framework_tests)
    set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM qorvy_pch_framework_tests)
    add_dependencies(${t} qorvy_pch_framework_tests)
  endif()
endforeach()
