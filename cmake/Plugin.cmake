if(APPLE)
    set(CRUMBOTRON_FORMATS AU VST3 Standalone)
elseif(WIN32)
    set(CRUMBOTRON_FORMATS VST3 Standalone)
else()
    # LV2 is built by cmake/Lv2.cmake, not by JUCE.
    set(CRUMBOTRON_FORMATS Standalone VST3)
endif()

juce_add_plugin(Crumbotron
    PRODUCT_NAME "Crumbotron"
    COMPANY_NAME "${CRUMBOTRON_VENDOR}"
    VERSION ${PROJECT_VERSION}
    BUNDLE_ID "${CRUMBOTRON_APP_ID}"
    PLUGIN_MANUFACTURER_CODE Tlwm
    PLUGIN_CODE Crmb
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    AU_EXPORT_PREFIX CrumbotronAU
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${CRUMBOTRON_FORMATS})

# The VST3 offers the host the three functions it calls on Linux and nothing
# else (cmake/PluginBinary.cmake). On Windows only what JUCE marks for export
# leaves the DLL.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    crumbotron_export_only(Crumbotron_VST3 GetPluginFactory ModuleEntry ModuleExit)
endif()

file(GLOB_RECURSE CRUMBOTRON_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Source/*.cpp" "${PROJECT_SOURCE_DIR}/Source/*.h")
# The LV2, CLAP, host-window and web rooms are built apart; the library rooms are linked.
list(JOIN CRUMBOTRON_LIBRARY_ROOMS "|" library_rooms)
list(FILTER CRUMBOTRON_SOURCES EXCLUDE REGEX "/Source/(Lv2|Clap|HostWindows|Web|${library_rooms})/")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(FILTER CRUMBOTRON_SOURCES EXCLUDE REGEX "/Source/Standalone/Jack")
endif()
target_sources(Crumbotron PRIVATE ${CRUMBOTRON_SOURCES})
target_include_directories(Crumbotron PUBLIC "${PROJECT_SOURCE_DIR}/Source")

crumbotron_juce_settings(Crumbotron
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The stand-alone app is Source/Standalone's, which reaches JACK (and
    # PipeWire's JACK), MIDI included, through a device of its own in place of
    # JUCE's, as well as ALSA; libjack is opened at run time, so the app
    # starts without it.
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    $<$<PLATFORM_ID:Linux>:JUCE_JACK=0>)

target_link_libraries(Crumbotron
    PRIVATE
        crumbotron_engine
        crumbotron_recordings
        crumbotron_state
        crumbotron_files
        crumbotron_settings
        crumbotron_controllers
        crumbotron_editor_events
        crumbotron_core
        CrumbotronData
        juce::juce_audio_utils
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_basics
        PkgConfig::CRUMBOTRON_CODECS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# GCC 12 mistakes the iterator that JUCE's ListenerList parks on its own stack
# for a dangling pointer; the warning says nothing about this instrument.
target_compile_options(Crumbotron PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Tests, tools and benchmarks link the plug-in's shared code, where the JUCE
# modules are compiled once, and see the same headers and settings.
function(crumbotron_use_shared_code target)
    target_link_libraries(${target} PRIVATE Crumbotron CrumbotronData PkgConfig::CRUMBOTRON_CODECS)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Crumbotron,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Crumbotron,COMPILE_DEFINITIONS>)
endfunction()
