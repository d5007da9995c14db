# The CLAP plug-in: one binary holding its translation over the instrument
# core, and the panel, built against the CLAP headers Debian ships in
# dpf-source (CLAP 1.1). JUCE's GUI in it starts only when a host opens the
# editor, as in the LV2 editor, whose helpers for a host's window it shares.
find_path(CRUMBOTRON_CLAP_INCLUDE_DIR clap/entry.h
    PATHS /usr/share/dpf/distrho/src
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CRUMBOTRON_CLAP_INCLUDE_DIR OR NOT EXISTS "${CRUMBOTRON_CLAP_INCLUDE_DIR}/clap/ext/timer-support.h")
    message(FATAL_ERROR "The CLAP headers were not found under /usr/share/dpf/distrho/src/clap: "
                        "install Debian's dpf-source (scripts/setup-debian.sh), or set CRUMBOTRON_CLAP_INCLUDE_DIR "
                        "to the folder that holds clap/entry.h.")
endif()

set(CRUMBOTRON_CLAP_DIR "${CMAKE_BINARY_DIR}/clap")

set(CRUMBOTRON_CLAP_SOURCES
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapPlugin.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapInstrument.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapEditor.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/JuceForAnEditor.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/OwnXErrorsIgnored.cpp")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND CRUMBOTRON_CLAP_SOURCES
        "${PROJECT_SOURCE_DIR}/Source/HostWindows/HostDrivenMessages.cpp"
        "${PROJECT_SOURCE_DIR}/Source/HostWindows/WindowManagerAtoms.cpp")
endif()

add_library(Crumbotron_CLAP MODULE ${CRUMBOTRON_CLAP_SOURCES})
target_include_directories(Crumbotron_CLAP PRIVATE
    "${PROJECT_SOURCE_DIR}/Source" $<TARGET_PROPERTY:Crumbotron,INCLUDE_DIRECTORIES>)
target_include_directories(Crumbotron_CLAP SYSTEM PRIVATE "${CRUMBOTRON_CLAP_INCLUDE_DIR}")
target_compile_definitions(Crumbotron_CLAP PRIVATE $<TARGET_PROPERTY:Crumbotron,COMPILE_DEFINITIONS>)
target_link_libraries(Crumbotron_CLAP PRIVATE Crumbotron CrumbotronData crumbotron_identity
    juce::juce_recommended_warning_flags)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(X11 REQUIRED)
    target_link_libraries(Crumbotron_CLAP PRIVATE X11::X11)
endif()
# On Windows the toolchain links every module statically (cmake/MinGW-w64.cmake).
crumbotron_plugin_binary(Crumbotron_CLAP OUTPUT_NAME Crumbotron SUFFIX ".clap" DIRECTORY "${CRUMBOTRON_CLAP_DIR}"
    EXPORTS clap_entry)
