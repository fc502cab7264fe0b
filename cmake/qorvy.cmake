# Helpers shared by every package and test directory.
#
# qorvy_package(<target> [DEPS <targets>...] [LIBS <system libs>...])
#   One library (static, or shared with QORVY_SHARED_LIBS) of all *.c/*.cpp files of the calling directory
#   (and generated sources passed in EXTRA). Headers are included relative
#   to src/ (and the matching build directory for generated headers).
#
# A framework package is src/core/<name> with its sub-directories: they call
# each other freely, so a sub-directory's files go into the package's one
# archive, and the sub-directory's target name stands for the package. The
# packages depend on each other downward only, so each archive is linked
# once. Elsewhere every directory is its own archive.
function(qorvy_package_owner dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
  string(REPLACE "/" ";" parts "${rel}")
  list(LENGTH parts n)
  list(GET parts 0 top)
  set(owner "")
  if(top STREQUAL "core" AND n GREATER 2)
    list(SUBLIST parts 0 2 pkg)
    string(JOIN "_" owner qorvy ${pkg})
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

function(qorvy_package target)
  cmake_parse_arguments(P "" "" "DEPS;LIBS;EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  qorvy_package_owner(${CMAKE_CURRENT_SOURCE_DIR} owner)
  qorvy_package_owner(${CMAKE_CURRENT_SOURCE_DIR}/part root)
  set(pkg ${owner})
  if(NOT owner AND root STREQUAL target)
    set(pkg ${target})
  endif()
  # Parts of the same framework package are not dependencies of each other.
  set(deps "")
  foreach(d ${P_DEPS})
    if(NOT pkg OR (NOT d STREQUAL pkg AND NOT d MATCHES "^${pkg}_"))
      list(APPEND deps ${d})
    endif()
  endforeach()
  if(owner)
    target_sources(${owner} PRIVATE ${srcs} ${P_EXTRA})
    if(P_EXTRA)
      # Generated sources: their rules stay with this directory, the
      # package's archive waits for them and compiles them with the options
      # this directory gave them.
      add_custom_target(${target}_generated DEPENDS ${P_EXTRA})
      add_dependencies(${owner} ${target}_generated)
      foreach(f ${P_EXTRA})
        get_source_file_property(opts ${f} COMPILE_OPTIONS)
        set_source_files_properties(${f} TARGET_DIRECTORY ${owner} PROPERTIES GENERATED TRUE)
        if(opts)
          set_source_files_properties(${f} TARGET_DIRECTORY ${owner} PROPERTIES COMPILE_OPTIONS "${opts}")
        endif()
      endforeach()
    endif()
    target_link_libraries(${owner} PUBLIC ${deps} ${P_LIBS})
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${owner})
    return()
  endif()
  set(P_DEPS ${deps})
  if(NOT srcs AND NOT P_EXTRA)
    # A package whose first source has not landed yet: headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
    target_link_libraries(${target} INTERFACE ${P_DEPS} ${P_LIBS})
    return()
  endif()
  if(QORVY_SHARED_LIBS)
    add_library(${target} SHARED ${srcs} ${P_EXTRA})
  else()
    add_library(${target} STATIC ${srcs} ${P_EXTRA})
  endif()
  target_include_directories(${target} PUBLIC
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(${target} PUBLIC ${P_DEPS} ${P_LIBS})
endfunction()

# GCC 12 at -O2 and above warns of overlapping copies, out-of-bounds copies
# and oversized copies inside the standard library's own string
# concatenation ("text" + std::string), false positives; tests and
# benchmarks build their texts that way throughout.
function(qorvy_no_string_restrict_warning target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds)
  endif()
endfunction()

# The part every unit test program shares, compiled once: the death-test
# leak switch and (with QORVY_TEST_PCH) the precompiled test framework header
# that every test program reuses.
function(qorvy_test_common)
  if(TARGET qorvy_test_common)
    return()
  endif()
  add_library(qorvy_test_common OBJECT ${PROJECT_SOURCE_DIR}/tests/support/death_test_leaks.cpp)
  if(QORVY_TEST_CXX_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${QORVY_TEST_CXX_FLAGS}")
    target_compile_options(qorvy_test_common PRIVATE ${test_flags})
  endif()
  target_link_libraries(qorvy_test_common PRIVATE GTest::gtest)
  # Read by tests/support/shared_data.h: the data directory beside the project.
  target_compile_definitions(qorvy_test_common PUBLIC QORVY_SHARED_DATA_BESIDE="${PROJECT_SOURCE_DIR}/../shared/data")
  if(QORVY_TEST_PCH)
    target_precompile_headers(qorvy_test_common PRIVATE <gtest/gtest.h>)
  endif()
endfunction()

# qorvy_unit_test(<name> DEPS <targets>... [SOURCES <files>] [COST <n>] [SHARDS <n>] [OPTIMIZE])
#   A GoogleTest executable of the directory's *.cpp files (or SOURCES),
#   each test registered with ctest under the label "unit". COST marks a
#   long program so that a clean ctest run (no timings yet) starts it first
#   instead of letting it finish last on few cores. SHARDS splits a long
#   program registered whole into that many ctest entries <name>_<i>of<n>
#   (GoogleTest's own sharding: every test runs in exactly one of them), so
#   its halves run side by side. OPTIMIZE compiles a program whose time goes
#   to its own oracles (matchers, explicit searches) at -O1 even where the
#   test flags say -O0: unoptimised, with the address checks, such an oracle
#   runs several times slower than the code it judges.
function(qorvy_unit_test name)
  cmake_parse_arguments(P "OPTIMIZE" "COST;SHARDS" "DEPS;SOURCES" ${ARGN})
  if(NOT P_SOURCES)
    file(GLOB P_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT P_SOURCES)
    return()
  endif()
  qorvy_test_common()
  add_executable(${name} ${P_SOURCES})
  qorvy_no_string_restrict_warning(${name})
  if(QORVY_TEST_CXX_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${QORVY_TEST_CXX_FLAGS}")
    target_compile_options(${name} PRIVATE ${test_flags})
  endif()
  set(reuse_pch ${QORVY_TEST_PCH})
  if(P_OPTIMIZE AND QORVY_TEST_CXX_FLAGS MATCHES "-O0")
    target_compile_options(${name} PRIVATE -O1)
    # The shared headers were compiled at -O0; a header compiled under other
    # optimisation options is refused (cmake/pch.cmake passes it over too).
    set(reuse_pch OFF)
    set_target_properties(${name} PROPERTIES QORVY_OWN_FLAGS ON)
  endif()
  if(reuse_pch)
    target_precompile_headers(${name} REUSE_FROM qorvy_test_common)
  endif()
  if(QORVY_TEST_UNITY)
    # A test program's files compiled a few at a time: the framework's and
    # the standard library's templates are instantiated once per batch.
    # Files whose file-local names clash with a batch-mate's (listed in
    # tests/unity_alone.txt) are compiled on their own.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QORVY_TEST_UNITY_BATCH})
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/unity_alone.txt alone REGEX "^[^#]")
    foreach(src ${P_SOURCES})
      get_filename_component(abs ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel IN_LIST alone)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  # The test framework and the C++ library come first, so that the standard
  # templates the framework uses are not taken from a package archive (which
  # would drag unrelated packages into every test).
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gtest stdc++ qorvy_test_common ${P_DEPS})
  # Shared fixtures: "support/framework_env.h".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(QORVY_TEST_WHOLE_PROGRAMS)
    if(NOT P_SHARDS)
      set(P_SHARDS 1)
    endif()
    set(entries)
    if(P_SHARDS GREATER 1)
      math(EXPR last "${P_SHARDS} - 1")
      foreach(i RANGE ${last})
        math(EXPR shown "${i} + 1")
        set(entry ${name}_${shown}of${P_SHARDS})
        add_test(NAME ${entry} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        set_tests_properties(${entry} PROPERTIES
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${P_SHARDS};GTEST_SHARD_INDEX=${i}")
        list(APPEND entries ${entry})
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      set(entries ${name})
    endif()
    set_tests_properties(${entries} PROPERTIES LABELS unit)
    if(P_COST)
      set_tests_properties(${entries} PROPERTIES COST ${P_COST})
    endif()
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES LABELS unit
      DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
