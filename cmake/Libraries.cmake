# The rooms under Source/ that are libraries of their own, each compiled once
# and seeing only the JUCE modules it may use: an include of anything else
# (the GUI in the engine, say) fails to compile. They are the lines of
# cmake/libraries.txt; a new library is one more line there, and the shells
# that use it link it. JUCE itself is compiled by the targets that link these
# (the plug-in's shared code, the LV2 binary's JUCE, the host tests' JUCE), so
# no module is compiled twice for them.

get_target_property(CRUMBOTRON_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# A library of every .cpp file in its rooms. Its one JUCE include folder
# holds links to its modules alone, with the settings the modules' own targets
# give. Its objects go into the LV2 plug-in binary as well as the plug-in's
# shared code: position independent, hidden, and each function in a section of
# its own, so the LV2 link keeps only what it calls.
function(crumbotron_library name rooms modules)
    set(sources "")
    foreach(room IN LISTS rooms)
        file(GLOB room_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/${room}/*.cpp")
        list(APPEND sources ${room_sources})
    endforeach()
    add_library(${name} OBJECT ${sources})

    set(folder "${CMAKE_BINARY_DIR}/juce-headers/${name}")
    file(MAKE_DIRECTORY "${folder}")
    foreach(module IN LISTS modules)
        file(CREATE_LINK "${CRUMBOTRON_JUCE_MODULES_DIR}/${module}" "${folder}/${module}" SYMBOLIC)
        target_compile_definitions(${name} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/Source" "${folder}")
    target_compile_definitions(${name} PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<$<CONFIG:Debug>:DEBUG=1> $<$<CONFIG:Debug>:_DEBUG=1>
        $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1> $<$<NOT:$<CONFIG:Debug>>:_NDEBUG=1>
        $<$<PLATFORM_ID:Linux>:LINUX=1>)
    target_link_libraries(${name} PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        CRUMBOTRON_JUCE_MODULES "${modules}")
endfunction()

# The libraries, their rooms and their modules, from the table the web build
# reads too: CRUMBOTRON_LIBRARIES names them, and CRUMBOTRON_LIBRARY_ROOMS their
# rooms, which the plug-in's shared code takes as libraries rather than
# compiling them itself.
set(CRUMBOTRON_LIBRARY_TABLE "${CMAKE_CURRENT_LIST_DIR}/libraries.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CRUMBOTRON_LIBRARY_TABLE}")
file(STRINGS "${CRUMBOTRON_LIBRARY_TABLE}" CRUMBOTRON_LIBRARY_LINES REGEX "^[a-z]")
set(CRUMBOTRON_LIBRARIES "")
set(CRUMBOTRON_LIBRARY_ROOMS "")
foreach(line IN LISTS CRUMBOTRON_LIBRARY_LINES)
    if(NOT line MATCHES "^([a-z_]+) *\\| *([^|]+)\\| *(.+)$")
        message(FATAL_ERROR "${CRUMBOTRON_LIBRARY_TABLE}: \"${line}\" is not \"library | rooms | JUCE modules\"")
    endif()
    set(library crumbotron_${CMAKE_MATCH_1})
    separate_arguments(rooms UNIX_COMMAND "${CMAKE_MATCH_2}")
    separate_arguments(modules UNIX_COMMAND "${CMAKE_MATCH_3}")
    crumbotron_library(${library} "${rooms}" "${modules}")
    list(APPEND CRUMBOTRON_LIBRARIES ${library})
    list(APPEND CRUMBOTRON_LIBRARY_ROOMS ${rooms})
endforeach()

# The recordings' bytes come from whichever resource library the program
# links (the sound alone, or the sound and the pictures); the header is the same.
target_include_directories(crumbotron_recordings PRIVATE
    $<TARGET_PROPERTY:CrumbotronSoundData,INTERFACE_INCLUDE_DIRECTORIES>)
add_dependencies(crumbotron_recordings CrumbotronSoundData)
