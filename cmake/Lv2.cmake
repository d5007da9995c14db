# The LV2 bundle, built by us rather than by JUCE's LV2 wrapper, whose one
# binary carries the whole GUI and starts a message thread (which opens the
# X display) before the first instance returns. Here the plug-in binary has
# the engine and a few of JUCE's non-GUI modules, and loads and starts in
# about a millisecond; the editor is a binary of its own that reaches the
# plug-in through the host's ports.
# In a folder of its own, so LV2_PATH can name the folder without the rest of the build.
set(CRUMBOTRON_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/lv2/Crumbotron.lv2")

# JUCE without GUI, codecs or audio devices: what the engine needs to read
# its recordings and play them.
add_library(crumbotron_lv2_juce STATIC)
target_link_libraries(crumbotron_lv2_juce
    PRIVATE
        juce::juce_audio_formats
        juce::juce_audio_basics
    PUBLIC
        juce::juce_recommended_config_flags)
crumbotron_juce_settings(crumbotron_lv2_juce
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0)
target_include_directories(crumbotron_lv2_juce INTERFACE
    $<TARGET_PROPERTY:crumbotron_lv2_juce,INCLUDE_DIRECTORIES>)
set_target_properties(crumbotron_lv2_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# Each function in a section of its own, so the link keeps only what the
# plug-in calls: a smaller binary is fewer pages to fault in when it starts.
target_compile_options(crumbotron_lv2_juce PUBLIC -ffunction-sections -fdata-sections)

set(CRUMBOTRON_LV2_PROTOCOL_SOURCE "${PROJECT_SOURCE_DIR}/Source/Lv2/Lv2Protocol.cpp")

find_package(X11 REQUIRED)

# Each binary in the bundle, offering the host its descriptor alone.
function(crumbotron_lv2_module target output_name descriptor)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Source")
    target_link_libraries(${target} PRIVATE crumbotron_identity juce::juce_recommended_warning_flags)
    crumbotron_plugin_binary(${target} OUTPUT_NAME ${output_name} DIRECTORY "${CRUMBOTRON_LV2_BUNDLE_DIR}"
        EXPORTS ${descriptor})
endfunction()

# The engine, the recordings and the MIDI controllers' map (with the
# per-user file it starts from) as an archive, from which the link takes only
# what the plug-in calls (not the parameter texts, say).
add_library(crumbotron_lv2_sound STATIC)
target_link_libraries(crumbotron_lv2_sound PUBLIC crumbotron_engine crumbotron_recordings
    crumbotron_controllers crumbotron_settings crumbotron_files crumbotron_core crumbotron_editor_events crumbotron_state)

add_library(Crumbotron_LV2_Plugin MODULE ${CRUMBOTRON_LV2_PROTOCOL_SOURCE} "${PROJECT_SOURCE_DIR}/Source/Lv2/Lv2Plugin.cpp")
target_link_libraries(Crumbotron_LV2_Plugin PRIVATE crumbotron_lv2_sound crumbotron_lv2_juce CrumbotronSoundData)
set_target_properties(CrumbotronSoundData PROPERTIES CXX_VISIBILITY_PRESET hidden)
crumbotron_lv2_module(Crumbotron_LV2_Plugin Crumbotron lv2_descriptor)

# What the editor draws, and the factory presets: its preset bar lists and
# loads the presets in the user's folder, and for someone who has only the LV2
# installed it is the editor that puts the factory presets there. No
# recordings: the editor plays nothing.
file(GLOB CRUMBOTRON_PICTURES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/images/*.png")
juce_add_binary_data(CrumbotronEditorData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${CRUMBOTRON_PICTURES} ${CRUMBOTRON_FACTORY_PRESET_FILES})
set_target_properties(CrumbotronEditorData PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden)

# The editor: the panel over the plug-in's ports. It takes the panel and JUCE
# from the shared code; the link leaves out the processor and the engine,
# which nothing in it calls. Its resources come before the shared code's
# (which has the recordings too) on the link line, so the linker takes every
# resource the panel asks for from them.
add_library(Crumbotron_LV2_Editor MODULE
    ${CRUMBOTRON_LV2_PROTOCOL_SOURCE}
    "${PROJECT_SOURCE_DIR}/Source/Lv2/Lv2Editor.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Lv2/PortInstrument.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/HostDrivenMessages.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/JuceForAnEditor.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/OwnXErrorsIgnored.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/WindowManagerAtoms.cpp")
target_link_libraries(Crumbotron_LV2_Editor PRIVATE Crumbotron CrumbotronEditorData X11::X11)
target_include_directories(Crumbotron_LV2_Editor PRIVATE $<TARGET_PROPERTY:Crumbotron,INCLUDE_DIRECTORIES>)
target_compile_definitions(Crumbotron_LV2_Editor PRIVATE $<TARGET_PROPERTY:Crumbotron,COMPILE_DEFINITIONS>)
crumbotron_lv2_module(Crumbotron_LV2_Editor CrumbotronEditor lv2ui_descriptor)

# The Turtle files are written from the same parameter table and preset list
# the binaries are built from.
add_executable(crumbotron-lv2-turtle
    ${CRUMBOTRON_LV2_PROTOCOL_SOURCE}
    "${PROJECT_SOURCE_DIR}/tools/lv2-turtle/WriteTurtle.cpp"
    "${PROJECT_SOURCE_DIR}/Source/Presets/FactoryPresets.cpp")
target_include_directories(crumbotron-lv2-turtle PRIVATE "${PROJECT_SOURCE_DIR}/Source")
target_link_libraries(crumbotron-lv2-turtle PRIVATE
    crumbotron_engine crumbotron_state crumbotron_lv2_juce CrumbotronSoundData crumbotron_identity
    juce::juce_recommended_warning_flags)

add_custom_target(Crumbotron_LV2 ALL
    COMMAND crumbotron-lv2-turtle "${CRUMBOTRON_LV2_BUNDLE_DIR}"
            "$<TARGET_FILE_NAME:Crumbotron_LV2_Plugin>" "$<TARGET_FILE_NAME:Crumbotron_LV2_Editor>"
    DEPENDS Crumbotron_LV2_Plugin Crumbotron_LV2_Editor crumbotron-lv2-turtle
    COMMENT "Writing the LV2 bundle's Turtle files"
    VERBATIM)
