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

set(CRUMBOTRON_CLAP_ID "example.tallowmere-labs.crumbotron")
set(CRUMBOTRON_CLAP_DIR "${CMAKE_BINARY_DIR}/clap")

set(CRUMBOTRON_CLAP_SOURCES
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapPlugin.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapInstrument.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Clap/ClapEditor.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/JuceForAnEditor.cpp")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND CRUMBOTRON_CLAP_SOURCES
        "${PROJECT_SOURCE_DIR}/Source/HostWindows/HostDrivenMessages.cpp"
        "${PROJECT_SOURCE_DIR}/Source/HostWindows/WindowManagerAtoms.cpp")
endif()

add_library(Crumbotron_CLAP MODULE ${CRUMBOTRON_CLAP_SOURCES})
target_include_directories(Crumbotron_CLAP PRIVATE
    "${PROJECT_SOURCE_DIR}/Source" $<TARGET_PROPERTY:Crumbotron,INCLUDE_DIRECTORIES>)
target_include_directories(Crumbotron_CLAP SYSTEM PRIVATE "${CRUMBOTRON_CLAP_INCLUDE_DIR}")
target_compile_definitions(Crumbotron_CLAP PRIVATE
    $<TARGET_PROPERTY:Crumbotron,COMPILE_DEFINITIONS>
    "CRUMBOTRON_CLAP_ID=\"${CRUMBOTRON_CLAP_ID}\""
    "CRUMBOTRON_VENDOR=\"TALLOWMERE LABS\""
    "CRUMBOTRON_URL=\"${CRUMBOTRON_LV2_URI}\""
    "CRUMBOTRON_VERSION=\"${PROJECT_VERSION}\"")
target_link_libraries(Crumbotron_CLAP PRIVATE Crumbotron CrumbotronData juce::juce_recommended_warning_flags)
set_target_properties(Crumbotron_CLAP PROPERTIES
    PREFIX "" OUTPUT_NAME Crumbotron SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CRUMBOTRON_CLAP_DIR}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(X11 REQUIRED)
    target_link_libraries(Crumbotron_CLAP PRIVATE X11::X11)
    # As the LV2 binaries: the host sees clap_entry and nothing else, so no
    # symbol of ours meets another plug-in's of the same name in its process.
    file(WRITE "${CMAKE_BINARY_DIR}/clap-exports/clap.version" "{ global: clap_entry; local: *; };\n")
    target_link_options(Crumbotron_CLAP PRIVATE -Wl,--as-needed -Wl,--no-undefined -Wl,-O1 -Wl,--gc-sections
        "-Wl,--version-script=${CMAKE_BINARY_DIR}/clap-exports/clap.version" $<$<BOOL:${CRUMBOTRON_LLD}>:-fuse-ld=lld>)
    set_property(TARGET Crumbotron_CLAP APPEND PROPERTY LINK_DEPENDS "${CMAKE_BINARY_DIR}/clap-exports/clap.version")
endif()
# On Windows the toolchain links every module statically (cmake/MinGW-w64.cmake),
# and only what is marked for export (clap_entry) leaves the DLL.
