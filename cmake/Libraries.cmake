# The rooms under Source/ that are libraries of their own, each compiled once
# and seeing only the JUCE modules it may use: an include of anything else
# (the GUI in the engine, say) fails to compile. JUCE itself is compiled by
# the targets that link these (the plug-in's shared code, the LV2 binary's
# JUCE, the host tests' JUCE), so no module is compiled twice for them.

get_target_property(CRUMBOTRON_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# An interface target whose one JUCE include folder holds links to the named
# modules alone, with the settings the modules' own targets give.
function(crumbotron_juce_headers name)
    set(folder "${CMAKE_BINARY_DIR}/juce-headers/${name}")
    file(MAKE_DIRECTORY "${folder}")
    add_library(${name} INTERFACE)
    foreach(module IN LISTS ARGN)
        file(CREATE_LINK "${CRUMBOTRON_JUCE_MODULES_DIR}/${module}" "${folder}/${module}" SYMBOLIC)
        target_compile_definitions(${name} INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_include_directories(${name} INTERFACE "${folder}")
    target_compile_definitions(${name} INTERFACE
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<$<CONFIG:Debug>:DEBUG=1> $<$<CONFIG:Debug>:_DEBUG=1>
        $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1> $<$<NOT:$<CONFIG:Debug>>:_NDEBUG=1>
        $<$<PLATFORM_ID:Linux>:LINUX=1>)
endfunction()

crumbotron_juce_headers(crumbotron_juce_core_headers juce_core)
crumbotron_juce_headers(crumbotron_juce_audio_basics_headers juce_core juce_audio_basics)
crumbotron_juce_headers(crumbotron_juce_audio_formats_headers juce_core juce_audio_basics juce_audio_formats)

# Every library's objects go into the LV2 plug-in binary as well as the
# plug-in's shared code: position independent, hidden, and each function in
# a section of its own, so the LV2 link keeps only what it calls.
function(crumbotron_library name juce_headers)
    add_library(${name} OBJECT ${ARGN})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/Source")
    target_link_libraries(${name} PUBLIC ${juce_headers} PRIVATE
        juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The sound engine and the parameter table: plain C++ over JUCE's audio buffers.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/engine-rooms.txt" CRUMBOTRON_ENGINE_ROOMS REGEX "^[A-Za-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/engine-rooms.txt")
set(CRUMBOTRON_ENGINE_SOURCES "")
foreach(room IN LISTS CRUMBOTRON_ENGINE_ROOMS)
    file(GLOB room_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/${room}/*.cpp")
    list(APPEND CRUMBOTRON_ENGINE_SOURCES ${room_sources})
endforeach()
crumbotron_library(crumbotron_engine crumbotron_juce_audio_basics_headers ${CRUMBOTRON_ENGINE_SOURCES})

# The recordings compiled into the program, decoded from WAV for the engine.
# Their bytes come from whichever resource library the program links (the
# sound alone, or the sound and the pictures); the header is the same.
file(GLOB CRUMBOTRON_RECORDINGS_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Recordings/*.cpp")
crumbotron_library(crumbotron_recordings crumbotron_juce_audio_formats_headers ${CRUMBOTRON_RECORDINGS_SOURCES})
target_include_directories(crumbotron_recordings PRIVATE
    $<TARGET_PROPERTY:CrumbotronSoundData,INTERFACE_INCLUDE_DIRECTORIES>)
add_dependencies(crumbotron_recordings CrumbotronSoundData)

# The state chunk (its text and values), bounded file reading and whole-file
# writing, and the renderer's options and timeline, which the command-line
# and the web renderers share.
file(GLOB CRUMBOTRON_STATE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/State/*.cpp")
crumbotron_library(crumbotron_state crumbotron_juce_core_headers ${CRUMBOTRON_STATE_SOURCES})
file(GLOB CRUMBOTRON_FILES_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Files/*.cpp")
crumbotron_library(crumbotron_files crumbotron_juce_core_headers ${CRUMBOTRON_FILES_SOURCES})
# The per-user choices every instance starts from, kept through the files room.
file(GLOB CRUMBOTRON_SETTINGS_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Settings/*.cpp")
crumbotron_library(crumbotron_settings crumbotron_juce_core_headers ${CRUMBOTRON_SETTINGS_SOURCES})
# The map of MIDI controllers to the parameters, learning and pickup, which
# every plug-in format plays alike, and the map kept in the per-user settings.
file(GLOB CRUMBOTRON_CONTROLLERS_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Controllers/*.cpp")
crumbotron_library(crumbotron_controllers crumbotron_juce_core_headers ${CRUMBOTRON_CONTROLLERS_SOURCES})
# The editor's keys and pads on their way to the audio thread, and the
# instrument below every format's shell, which plays them.
file(GLOB CRUMBOTRON_EDITOR_EVENTS_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/EditorEvents/*.cpp")
crumbotron_library(crumbotron_editor_events crumbotron_juce_audio_basics_headers ${CRUMBOTRON_EDITOR_EVENTS_SOURCES})
file(GLOB CRUMBOTRON_CORE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Core/*.cpp")
crumbotron_library(crumbotron_core crumbotron_juce_audio_basics_headers ${CRUMBOTRON_CORE_SOURCES})
file(GLOB CRUMBOTRON_RENDER_CORE_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/Render/*.cpp")
crumbotron_library(crumbotron_render_core crumbotron_juce_audio_basics_headers ${CRUMBOTRON_RENDER_CORE_SOURCES})

# The rooms above, which the plug-in's shared code takes as libraries rather
# than compiling them itself.
set(CRUMBOTRON_LIBRARY_ROOMS ${CRUMBOTRON_ENGINE_ROOMS} Recordings State Files Settings Controllers EditorEvents Core Render)
