# Applied per target so that generated moc/uic code and third-party headers stay quiet.
function(quorvan_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
endfunction()

# A static library for one layer: every source file of the listed folders.
function(quorvan_layer_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;PUBLIC_INCLUDES" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  quorvan_warnings(${name})
endfunction()
