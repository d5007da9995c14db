# Where the instrument goes when installed for every user, as the Debian
# package and the tarball lay it out (cmake/Package.cmake): the plug-ins in
# the folders hosts search, the programs, and what a desktop needs to list
# the app. Paths are relative to the prefix (/usr in the package).
set(CRUMBOTRON_LINUX_PACKAGING "${PROJECT_SOURCE_DIR}/packaging/linux")
set(CRUMBOTRON_DOC_DIR share/doc/crumbotron)

# Plug-in folders are not multiarch: hosts search /usr/lib/lv2, /usr/lib/vst3
# and /usr/lib/clap whatever the machine.
install(TARGETS Crumbotron_LV2_Plugin Crumbotron_LV2_Editor LIBRARY DESTINATION lib/lv2/Crumbotron.lv2)
install(DIRECTORY "${CRUMBOTRON_LV2_BUNDLE_DIR}" DESTINATION lib/lv2 FILES_MATCHING PATTERN "*.ttl")
install(TARGETS Crumbotron_VST3 LIBRARY DESTINATION lib/vst3/Crumbotron.vst3/Contents/x86_64-linux)
# The CLAP plug-in, Crumbotron.clap, is one file, where the build has one.
if(TARGET Crumbotron_CLAP)
    install(TARGETS Crumbotron_CLAP LIBRARY DESTINATION lib/clap)
endif()

install(TARGETS crumbotron-render RUNTIME DESTINATION bin)
# The app is built as JUCE names it; on PATH it takes the lower-case name
# every other command has. install(PROGRAMS) does not strip, so a stripped
# install (the package's) strips it here.
install(PROGRAMS "$<TARGET_FILE:Crumbotron_Standalone>" DESTINATION bin RENAME crumbotron)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/crumbotron\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

install(FILES "${CRUMBOTRON_LINUX_PACKAGING}/${CRUMBOTRON_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${CRUMBOTRON_LINUX_PACKAGING}/${CRUMBOTRON_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${CRUMBOTRON_LINUX_PACKAGING}/icons/hicolor" DESTINATION share/icons FILES_MATCHING PATTERN "*.png")

# Manual pages and the changelog compressed as Debian's policy asks; -n keeps
# the gzip header free of names and times, so the same sources give the same
# package.
set(CRUMBOTRON_COMPRESSED_DOCS)
function(crumbotron_gzip source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND gzip -9nc "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM)
    list(APPEND CRUMBOTRON_COMPRESSED_DOCS "${output}")
    set(CRUMBOTRON_COMPRESSED_DOCS "${CRUMBOTRON_COMPRESSED_DOCS}" PARENT_SCOPE)
endfunction()
foreach(page crumbotron crumbotron-render)
    configure_file("${CRUMBOTRON_LINUX_PACKAGING}/${page}.1.in" "${CMAKE_BINARY_DIR}/packaging/${page}.1" @ONLY)
    crumbotron_gzip("${CMAKE_BINARY_DIR}/packaging/${page}.1" "${CMAKE_BINARY_DIR}/packaging/${page}.1.gz")
    install(FILES "${CMAKE_BINARY_DIR}/packaging/${page}.1.gz" DESTINATION share/man/man1)
endforeach()
crumbotron_gzip("${CRUMBOTRON_LINUX_PACKAGING}/changelog" "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_target(crumbotron_compressed_docs ALL DEPENDS ${CRUMBOTRON_COMPRESSED_DOCS})
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" "${CRUMBOTRON_LINUX_PACKAGING}/copyright"
        DESTINATION ${CRUMBOTRON_DOC_DIR})

# The tarball's note, which names the version (scripts/release.sh packs it).
configure_file("${CRUMBOTRON_LINUX_PACKAGING}/INSTALL.txt" "${CMAKE_BINARY_DIR}/packaging/INSTALL.txt" @ONLY)
