# Full RELRO, as Debian's hardening flags ask, for every executable and
# shared object: every symbol is bound when the object is loaded, and the
# relocated data is read-only from then on. No lazy binding also means that
# no resolver runs inside the launcher's vfork go-between.
add_link_options(LINKER:-z,relro LINKER:-z,now)

# A test that reads every executable and shared object this build makes with
# readelf, so that no target loses the flags. Called once every target is
# known.
function(quorvan_add_hardening_test)
  find_program(QUORVAN_READELF NAMES readelf)
  if(NOT QUORVAN_READELF)
    message(STATUS "readelf not found: the link-hardening test is left out")
    return()
  endif()
  set(folders ${PROJECT_SOURCE_DIR})
  set(files "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        string(APPEND files "$<TARGET_FILE:${target}>\n")
      endif()
    endforeach()
  endwhile()
  set(list_file ${PROJECT_BINARY_DIR}/hardening-check-files.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${files}")
  add_test(NAME LinkHardening.EveryObjectIsBoundAtLoadAndReadOnlyAfter
           COMMAND ${CMAKE_COMMAND} -DREADELF=${QUORVAN_READELF} -DFILES=${list_file}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckHardening.cmake)
  set_tests_properties(LinkHardening.EveryObjectIsBoundAtLoadAndReadOnlyAfter PROPERTIES LABELS structure)
endfunction()
