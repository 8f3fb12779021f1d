option(QUORVAN_WERROR "Treat warnings as errors (the test build does)" OFF)

# Applied per target so that generated moc/uic code and third-party headers stay quiet.
function(quorvan_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Woverloaded-virtual)
  if(QUORVAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
