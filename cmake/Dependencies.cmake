find_package(JUCE CONFIG REQUIRED)

# The settings every JUCE of ours shares, from the list the web build reads too.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/juce-settings.txt" CRUMBOTRON_JUCE_SETTINGS REGEX "^JUCE_")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/juce-settings.txt")

# A target that compiles JUCE, and those that see its headers, take the shared
# settings and the target's own; one of its own replaces a shared one of the
# same name.
function(crumbotron_juce_settings target)
    set(settings ${CRUMBOTRON_JUCE_SETTINGS})
    foreach(own IN LISTS ARGN)
        if(own MATCHES "^(JUCE_[A-Z0-9_]+)=")
            list(FILTER settings EXCLUDE REGEX "^${CMAKE_MATCH_1}=")
        endif()
    endforeach()
    target_compile_definitions(${target} PUBLIC ${settings} ${ARGN})
endfunction()

if(WIN32)
    # Debian's JUCE leaves the image codecs to the system, and Debian has none
    # for Windows but zlib: scripts/build-windows.sh builds libpng and libjpeg
    # from Debian's sources into a prefix of static libraries. Named as
    # pkg-config names them elsewhere, so every target links them alike.
    # The instrument reads only WAV and PNG (cmake/Windows.cmake leaves
    # FLAC and Ogg Vorbis out).
    find_path(CRUMBOTRON_PNG_INCLUDE_DIR png.h REQUIRED)
    find_path(CRUMBOTRON_JPEG_INCLUDE_DIR jpeglib.h REQUIRED)
    find_library(CRUMBOTRON_PNG_LIBRARY NAMES libpng16.a REQUIRED)
    find_library(CRUMBOTRON_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
    find_library(CRUMBOTRON_ZLIB_LIBRARY NAMES libz.a REQUIRED)
    add_library(PkgConfig::CRUMBOTRON_CODECS INTERFACE IMPORTED)
    target_include_directories(PkgConfig::CRUMBOTRON_CODECS INTERFACE
        "${CRUMBOTRON_PNG_INCLUDE_DIR}" "${CRUMBOTRON_JPEG_INCLUDE_DIR}")
    target_link_libraries(PkgConfig::CRUMBOTRON_CODECS INTERFACE
        "${CRUMBOTRON_PNG_LIBRARY}" "${CRUMBOTRON_JPEG_LIBRARY}" "${CRUMBOTRON_ZLIB_LIBRARY}")
else()
    find_package(PkgConfig REQUIRED)

    # Debian's JUCE leaves the audio and image codecs to the system libraries.
    pkg_check_modules(CRUMBOTRON_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
endif()
