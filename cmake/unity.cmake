# Library sources compiled in batches (QORVY_UNITY, set by the test script):
# the standard library's, GMP's and the term manager's templates are parsed
# and instantiated once per batch instead of once per file. Applied once
# every target exists, to the libraries under src/. Generated
# sources (scanners and parsers full of macros) and the files listed in
# src/unity_alone.txt (their file-local names or macros would reach a
# batch-mate) are compiled on their own.

if(NOT QORVY_UNITY)
  return()
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/src/unity_alone.txt qorvy_unity_alone REGEX "^[^#]")
qorvy_pch_targets(${PROJECT_SOURCE_DIR}/src qorvy_unity_all)
foreach(t ${qorvy_unity_all})
  get_target_property(type ${t} TYPE)
  if(NOT type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    continue()
  endif()
  set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QORVY_UNITY_BATCH})
  # A batch includes its sources, so GCC takes a source's own record with a
  # field of a file-local type for one in a header shared between files.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  get_target_property(dir ${t} SOURCE_DIR)
  get_target_property(srcs ${t} SOURCES)
  foreach(src ${srcs})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    if(rel MATCHES "^\\.\\./" OR abs MATCHES "^${PROJECT_BINARY_DIR}/" OR rel IN_LIST qorvy_unity_alone)
      set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endforeach()
