# Hosts load many plug-ins into one process: each plug-in binary of ours
# offers the host its entry points and nothing else, so no symbol of ours
# (JUCE's, BinaryData's) can meet or replace another plug-in's of the same name.
find_program(CRUMBOTRON_LLD ld.lld)

# Only the named entry points leave the binary. The version script lies
# outside every folder a host searches, where it would be taken for a plug-in.
function(crumbotron_export_only target)
    list(JOIN ARGN "; " entry_points)
    set(script "${CMAKE_BINARY_DIR}/exports/${target}.version")
    file(CONFIGURE OUTPUT "${script}" CONTENT "{ global: ${entry_points}; local: *; };\n")
    target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()

# A plug-in binary the project links itself (the LV2's two, the CLAP):
#   crumbotron_plugin_binary(TARGET OUTPUT_NAME NAME [SUFFIX .EXT] DIRECTORY DIR EXPORTS ENTRY...)
# Only what the binary calls is loaded with it, and nothing is left to resolve
# at load time that the link could not find. LLVM's linker drops a library
# whose only callers the section collection removed (JUCE's zlib); GNU ld
# would still make every host load it. On Windows only what the code marks
# for export (the entry points) leaves a DLL.
function(crumbotron_plugin_binary target)
    cmake_parse_arguments(PARSE_ARGV 1 binary "" "OUTPUT_NAME;SUFFIX;DIRECTORY" "EXPORTS")
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME ${binary_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY "${binary_DIRECTORY}"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(binary_SUFFIX)
        set_target_properties(${target} PROPERTIES SUFFIX ${binary_SUFFIX})
    endif()
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,--no-undefined -Wl,-O1 -Wl,--gc-sections
            $<$<BOOL:${CRUMBOTRON_LLD}>:-fuse-ld=lld>)
        crumbotron_export_only(${target} ${binary_EXPORTS})
    endif()
endfunction()
