# With QORVY_SHARED_LIBS, the programs the end-to-end tests start thousands
# of times link static twins of the packages instead: archives of the very
# objects the shared libraries are linked from, so nothing is compiled twice.
# A sanitized program on the shared libraries spends half its start-up in
# the loader, applying the libraries' relative relocations (mostly the
# undefined-behaviour check records' file-name pointers); linked statically
# without PIE those are resolved once at link time. The unit test programs,
# each started a few times, stay on the shared libraries, which keeps the
# build small. The twins are thin archives: they point at the objects and
# take no space of their own.
if(NOT QORVY_SHARED_LIBS)
  return()
endif()

set(qorvy_static_programs
  qorvy pelkor pelkor-portfolio zolv-ic3-portfolio
  smt2_driver zolv_script_driver check_driver zolv_ic3_smt_driver ltl_rewrite_driver)

# The static twin of a link item (the item itself when it is not one of the
# project's libraries), made on first use.
function(qorvy_static_twin item out)
  set(twin ${item})
  if(TARGET ${item})
    get_target_property(imported ${item} IMPORTED)
    get_target_property(aliased ${item} ALIASED_TARGET)
    get_target_property(type ${item} TYPE)
    if(NOT imported AND NOT aliased AND type MATCHES "^(SHARED|INTERFACE)_LIBRARY$")
      set(twin ${item}_static)
    endif()
  endif()
  set(${out} ${twin} PARENT_SCOPE)
  if(twin STREQUAL item OR TARGET ${twin})
    return()
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(archive ${PROJECT_BINARY_DIR}/static/lib${item}.a)
    add_custom_command(OUTPUT ${archive}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/static
      COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
      COMMAND ${CMAKE_AR} qcT ${archive} $<TARGET_OBJECTS:${item}>
      COMMAND ${CMAKE_RANLIB} ${archive}
      DEPENDS ${item}
      COMMAND_EXPAND_LISTS
      COMMENT "Archiving the static twin lib${item}.a")
    add_custom_target(${item}_static_archive DEPENDS ${archive})
    add_library(${twin} STATIC IMPORTED GLOBAL)
    set_target_properties(${twin} PROPERTIES IMPORTED_LOCATION ${archive})
    # A static library needs its private dependencies too.
    get_target_property(deps ${item} LINK_LIBRARIES)
  else()
    add_library(${twin} INTERFACE IMPORTED GLOBAL)
    get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
  endif()
  foreach(prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
    get_target_property(value ${item} ${prop})
    if(value)
      set_target_properties(${twin} PROPERTIES ${prop} "${value}")
    endif()
  endforeach()
  qorvy_static_twins_of("${deps}" mapped archives)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND archives ${item}_static_archive)
  endif()
  list(REMOVE_DUPLICATES archives)
  set_target_properties(${twin} PROPERTIES INTERFACE_LINK_LIBRARIES "${mapped}")
  # The archive targets a program linking this twin waits for.
  set_property(GLOBAL PROPERTY qorvy_static_archives_of_${item} ${archives})
endfunction()

# The twins of a list of link items, and the archive targets they wait for.
function(qorvy_static_twins_of items mapped_out archives_out)
  set(mapped)
  set(archives)
  if(NOT items)
    set(items)
  endif()
  foreach(l ${items})
    qorvy_static_twin(${l} t)
    list(APPEND mapped ${t})
    get_property(below GLOBAL PROPERTY qorvy_static_archives_of_${l})
    list(APPEND archives ${below})
  endforeach()
  set(${mapped_out} "${mapped}" PARENT_SCOPE)
  set(${archives_out} "${archives}" PARENT_SCOPE)
endfunction()

foreach(p ${qorvy_static_programs})
  if(NOT TARGET ${p})
    continue()
  endif()
  get_target_property(libs ${p} LINK_LIBRARIES)
  qorvy_static_twins_of("${libs}" mapped archives)
  set_target_properties(${p} PROPERTIES LINK_LIBRARIES "${mapped}")
  if(archives)
    list(REMOVE_DUPLICATES archives)
    add_dependencies(${p} ${archives})
  endif()
endforeach()
