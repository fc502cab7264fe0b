# What `cmake --install` puts in a prefix besides the programs (whose rules
# sit with their targets): the solver's C header and one archive of the
# solver for programs of users, the manual page made from the usage text,
# the user's guide and its example models.
include(GNUInstallDirs)

# The archives a target links, through INTERFACE groupings, in link order;
# system libraries (gmp) are left to the user's link line.
function(qorvy_archives_of target out)
  set(seen ${${out}})
  set(work ${target})
  while(work)
    list(POP_FRONT work t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED)_LIBRARY$")
      list(APPEND seen ${t})
      get_target_property(deps ${t} LINK_LIBRARIES)
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND seen ${t})
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      continue()
    endif()
    if(deps)
      list(APPEND work ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(qorvy_solver_archives)
qorvy_archives_of(qorvy_zolv_api qorvy_solver_archives)
set(qorvy_solver_objects)
set(qorvy_solver_static)
foreach(t ${qorvy_solver_archives})
  get_target_property(type ${t} TYPE)
  if(type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    list(APPEND qorvy_solver_objects $<TARGET_OBJECTS:${t}>)
    list(APPEND qorvy_solver_static ${t})
  endif()
endforeach()

# A plain archive of the objects (the build's own archives may be thin ones,
# which point into the build tree).
set(qorvy_solver_lib ${PROJECT_BINARY_DIR}/lib/libzolv.a)
add_custom_command(OUTPUT ${qorvy_solver_lib}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/lib
  COMMAND ${CMAKE_COMMAND} -E rm -f ${qorvy_solver_lib}
  COMMAND ${CMAKE_AR} qc ${qorvy_solver_lib} ${qorvy_solver_objects}
  COMMAND ${CMAKE_RANLIB} ${qorvy_solver_lib}
  DEPENDS ${qorvy_solver_static}
  COMMAND_EXPAND_LISTS
  COMMENT "Archiving the solver library libzolv.a")
add_custom_target(zolv_library ALL DEPENDS ${qorvy_solver_lib})

# The manual page, from the usage listing of the program just built.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(qorvy_man_page ${PROJECT_BINARY_DIR}/man/qorvy.1)
add_custom_command(OUTPUT ${qorvy_man_page}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/manpage.py
          $<TARGET_FILE:qorvy> ${PROJECT_VERSION} ${qorvy_man_page}
  DEPENDS qorvy ${PROJECT_SOURCE_DIR}/cmake/manpage.py
  COMMENT "Writing the manual page qorvy.1")
add_custom_target(qorvy_man ALL DEPENDS ${qorvy_man_page})

install(FILES ${PROJECT_SOURCE_DIR}/src/zolv/api/zolvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${qorvy_solver_lib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${qorvy_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Built as shared libraries, the installed programs need the packages'
# libraries beside them (their run path points there).
if(QORVY_SHARED_LIBS)
  qorvy_pch_targets(${PROJECT_SOURCE_DIR}/src qorvy_install_all)
  foreach(t ${qorvy_install_all})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      install(TARGETS ${t} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    endif()
  endforeach()
endif()
