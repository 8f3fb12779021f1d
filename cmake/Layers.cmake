# Gives target a public include folder holding one link, named like the
# source folder, to that folder: "platform/Launcher.h" then resolves only for
# code that links the target, so an include pointing to a library one does
# not link fails to compile. No library exports the project root.
function(quorvan_public_folder target folder)
  set(include_root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(link_parent ${include_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${include_root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_root})
  else()
    target_include_directories(${target} PUBLIC ${include_root})
  endif()
endfunction()

# A static library for one layer folder: every source file of the folder
# itself, not of its subfolders. LIBS are the layers and packages it may use;
# cmake/allowed-edges.txt lists the same edges for the include-edge test.
function(quorvan_layer_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS;EXCLUDE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/${ARG_FOLDER})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${dir}/${excluded})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "Layer folder ${ARG_FOLDER} has no sources")
  endif()
  add_library(${name} STATIC ${sources})
  quorvan_public_folder(${name} ${ARG_FOLDER})
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  quorvan_warnings(${name})
endfunction()
