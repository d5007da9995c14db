# Runs what was built the way others run it: the LV2 through lilv, the VST3
# through JUCE's VST3 hosting, the stand-alone app on a virtual display with a
# JACK server. Hosting needs JUCE compiled with JUCE_PLUGINHOST_VST3, which
# the plug-in's own code must not carry, so this program gets a JUCE of its own.
pkg_check_modules(CRUMBOTRON_LILV REQUIRED IMPORTED_TARGET lilv-0)
pkg_check_modules(CRUMBOTRON_X11 REQUIRED IMPORTED_TARGET x11)
# The stand-alone test's own JACK clients send MIDI to the app and record it.
pkg_check_modules(CRUMBOTRON_JACK REQUIRED IMPORTED_TARGET jack)

add_library(crumbotron_host_juce STATIC)
target_link_libraries(crumbotron_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
crumbotron_juce_settings(crumbotron_host_juce
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1)
target_include_directories(crumbotron_host_juce INTERFACE
    $<TARGET_PROPERTY:crumbotron_host_juce,INCLUDE_DIRECTORIES>)
target_compile_options(crumbotron_host_juce PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

file(GLOB CRUMBOTRON_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/hosts/*.cpp")
# The parameter texts are the processor's own functions, so the host's texts
# are compared with what the processor means to show.
add_executable(crumbotron_host_tests ${CRUMBOTRON_HOST_TEST_SOURCES})
target_include_directories(crumbotron_host_tests PRIVATE "${PROJECT_SOURCE_DIR}/Source")
target_link_libraries(crumbotron_host_tests PRIVATE
    crumbotron_engine crumbotron_controllers crumbotron_settings crumbotron_files crumbotron_host_juce
    crumbotron_identity PkgConfig::CRUMBOTRON_CODECS PkgConfig::CRUMBOTRON_LILV PkgConfig::CRUMBOTRON_X11 PkgConfig::CRUMBOTRON_JACK GTest::gtest)
target_compile_definitions(crumbotron_host_tests PRIVATE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    CRUMBOTRON_LV2_BUNDLE="${CRUMBOTRON_LV2_BUNDLE_DIR}"
    CRUMBOTRON_LV2_EDITOR="$<TARGET_FILE:Crumbotron_LV2_Editor>"
    CRUMBOTRON_RENDER_PATH="$<TARGET_FILE:crumbotron-render>"
    CRUMBOTRON_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CRUMBOTRON_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:Crumbotron_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    CRUMBOTRON_STANDALONE_APP="$<TARGET_FILE:Crumbotron_Standalone>"
    CRUMBOTRON_CLAP_FILE="$<TARGET_FILE:Crumbotron_CLAP>")
# A test plays a block through the plug-in's own VST3 interfaces, timing what JUCE's hosting cannot.
target_include_directories(crumbotron_host_tests SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
# The CLAP is loaded by a host of the tests' own, built on the same headers.
target_include_directories(crumbotron_host_tests SYSTEM PRIVATE "${CRUMBOTRON_CLAP_INCLUDE_DIR}")
target_link_libraries(crumbotron_host_tests PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(crumbotron_host_tests Crumbotron_LV2 Crumbotron_VST3 Crumbotron_Standalone crumbotron-render
    crumbotron-plain-xlib-host Crumbotron_CLAP)

# A host with Xlib's default error handler, which ends it on any X error.
add_executable(crumbotron-plain-xlib-host "${PROJECT_SOURCE_DIR}/tests/hosts/plain-xlib-host/PlainXlibHost.cpp")
target_link_libraries(crumbotron-plain-xlib-host PRIVATE PkgConfig::CRUMBOTRON_LILV PkgConfig::CRUMBOTRON_X11 ${CMAKE_DL_LIBS})
target_include_directories(crumbotron-plain-xlib-host SYSTEM PRIVATE "${CRUMBOTRON_CLAP_INCLUDE_DIR}")
target_compile_definitions(crumbotron_host_tests PRIVATE
    CRUMBOTRON_PLAIN_XLIB_HOST="$<TARGET_FILE:crumbotron-plain-xlib-host>")
# The stand-alone test runs its own X server, JACK server and app; alone on
# the machine its timing is not at the mercy of the rest of the suite.
gtest_discover_tests(crumbotron_host_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "hosts/"
    PROPERTIES RUN_SERIAL TRUE)

add_test(NAME install/UserFoldersReplaceAndUninstall
    COMMAND bash "${PROJECT_SOURCE_DIR}/tests/install-test.sh" "${CMAKE_BINARY_DIR}")

# The Debian package installed into this machine's /usr and purged again: only
# on CI or when asked (CRUMBOTRON_PACKAGE_TEST=1), skipped otherwise. While it
# is installed, hosts see a second bundle with the plug-in's URI, so no other
# test may run beside it.
add_test(NAME package/DebInstallsIsFoundAndPurgesClean
    COMMAND bash "${PROJECT_SOURCE_DIR}/tests/package-test.sh" "${CMAKE_BINARY_DIR}" "${CRUMBOTRON_LV2_URI}"
            "$<TARGET_FILE:crumbotron_host_tests>")
set_tests_properties(package/DebInstallsIsFoundAndPurgesClean PROPERTIES
    SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 600)
# What software centres and the package's changelog call the newest release
# is the version the build has.
add_test(NAME package/ChangelogAndMetainfoNameTheProjectVersion
    COMMAND bash -c "head -1 \"$1/changelog\" | grep -F \"crumbotron ($2)\" && grep -m1 '<release ' \"$1/$3.metainfo.xml\" | grep -F \"version=\\\"$2\\\"\""
            -- "${PROJECT_SOURCE_DIR}/packaging/linux" "${PROJECT_VERSION}" "${CRUMBOTRON_APP_ID}")

# The LV2 plug-in binary stays quick to load only while nothing drags the GUI,
# the codecs or the sound-card libraries back into it.
add_test(NAME lv2/PluginBinaryLoadsNoGuiCodecOrDeviceLibrary
    COMMAND bash -c "readelf -d \"$1\" | grep NEEDED && ! readelf -d \"$1\" | grep -E 'NEEDED.*(X11|Xext|freetype|fontconfig|png|jpeg|FLAC|vorbis|ogg|asound|GL|gtk)'"
            -- "$<TARGET_FILE:Crumbotron_LV2_Plugin>")
# The recordings play from buffers resampled at activation: no framework
# player, with its locks on the audio thread, and nothing of the audio
# devices module, is linked into the plug-in.
add_test(NAME lv2/PluginBinaryHoldsNoFrameworkPlayerOrDeviceCode
    COMMAND bash -c "nm -C \"$1\" | grep -q 'PadRecordings::' && ! nm -C \"$1\" | grep -E 'AudioTransportSource|AudioIODevice|AudioDeviceManager|BufferingAudioSource'"
            -- "$<TARGET_FILE:Crumbotron_LV2_Plugin>")
# The editor binary is the panel over the plug-in's ports: nothing of the
# processor or the engine is linked into it, nor the recordings it never plays.
add_test(NAME lv2/EditorBinaryHoldsNoProcessorEngineOrRecordings
    COMMAND bash -c "nm -C \"$1\" | grep -q 'InstrumentPanel::' && nm -C \"$1\" | grep -q 'BinaryData::background_png' && ! nm -C \"$1\" | grep -E 'CrumbotronAudioProcessor|CrumbotronEngine|PadRecordings|LadderFilter|EmbeddedRecordings|BinaryData::[a-z]+_wav$'"
            -- "$<TARGET_FILE:Crumbotron_LV2_Editor>")
# Each plug-in binary offers the host its entry points and no other symbol
# (LV2's linters require it of the LV2 binaries): in a host's process another
# plug-in's symbol of the same name (JUCE's BinaryData is in many) must never
# meet ours. The VST3's are the three a host calls on Linux.
foreach(binary IN ITEMS
        "lv2/PluginBinaryExportsOnly_lv2_descriptor;Crumbotron_LV2_Plugin;lv2_descriptor"
        "lv2/EditorBinaryExportsOnly_lv2ui_descriptor;Crumbotron_LV2_Editor;lv2ui_descriptor"
        "clap/BinaryExportsOnly_clap_entry;Crumbotron_CLAP;clap_entry"
        "vst3/BinaryExportsOnlyItsEntryPoints;Crumbotron_VST3;GetPluginFactory ModuleEntry ModuleExit")
    list(GET binary 0 name)
    list(GET binary 1 target)
    list(GET binary 2 entry_points)
    add_test(NAME ${name}
        COMMAND bash -c "exported=$(nm -D --defined-only \"$1\" | awk '{ print $NF }' | LC_ALL=C sort | xargs); echo \"$exported\"; [ \"$exported\" = \"$2\" ]"
                -- "$<TARGET_FILE:${target}>" "${entry_points}")
endforeach()

# LV2_PATH may name the bundle's folder, so nothing else may lie there: hosts
# read every entry in it as a bundle.
add_test(NAME lv2/BundleFolderHoldsTheBundleAlone
    COMMAND bash -c "entries=$(ls -A \"$1\"); echo \"$entries\"; [ \"$entries\" = Crumbotron.lv2 ]"
            -- "${CMAKE_BINARY_DIR}/lv2")

# The bundle's Turtle checked against the LV2 specifications Debian installs
# (lv2-dev's lv2_validate, which runs sord's validator): no error may remain.
# A warning that stays is explained beside the Turtle writer.
find_program(CRUMBOTRON_LV2_VALIDATE lv2_validate REQUIRED)
add_test(NAME lv2/BundleTurtleValidates
    COMMAND bash -c "out=$(\"$1\" \"$2\"/*.ttl 2>&1); status=$?; echo \"$out\"; [ $status -eq 0 ] && ! grep -q '^error' <<<\"$out\""
            -- "${CRUMBOTRON_LV2_VALIDATE}" "${CRUMBOTRON_LV2_BUNDLE_DIR}")
