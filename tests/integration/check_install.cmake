# Installs the build into a fresh prefix and checks that vantrel-get comes with its manual
# page and its bash completion. Run as: cmake -DBUILD=<build dir> -DPREFIX=<dir> -P <this>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/vantrel-get share/man/man1/vantrel-get.1
             share/bash-completion/completions/vantrel-get)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/man/man1/vantrel-get.1" page)
if(NOT page MATCHES "\\.SH EXIT STATUS")
    message(FATAL_ERROR "the manual page has no EXIT STATUS section")
endif()
file(REMOVE_RECURSE "${PREFIX}")
