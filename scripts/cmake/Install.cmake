# A release installs into one prefix, where the release manager and the programs themselves look
# for its files: programs in bin/, server libraries in lib/, shipped data in
# share/tessaryn/<program>/ (platform::paths::ShareDir).
# The targets installed are listed in the global property TESSARYN_RELEASE_TARGETS, so a test
# that installs a release can be built after them.
function(tessaryn_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION bin)
    set_property(GLOBAL APPEND PROPERTY TESSARYN_RELEASE_TARGETS ${target})
endfunction()

function(tessaryn_install_server_library target)
    install(TARGETS ${target} LIBRARY DESTINATION lib)
    set_property(GLOBAL APPEND PROPERTY TESSARYN_RELEASE_TARGETS ${target})
endfunction()

# tessaryn_install_data(<program> <file or folder>...): folders are installed with their content.
function(tessaryn_install_data program)
    foreach(item ${ARGN})
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${item}")
            install(DIRECTORY ${item} DESTINATION share/tessaryn/${program})
        else()
            install(FILES ${item} DESTINATION share/tessaryn/${program})
        endif()
    endforeach()
endfunction()
