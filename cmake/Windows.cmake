# Windows, cross-built with MinGW-w64 (cmake/MinGW-w64.cmake, driven by
# scripts/build-windows.sh): the same targets as everywhere, linked
# statically, packed as an installer and a zip, and tested under Wine.

# The instrument reads only WAV and PNG; the other codecs would be static
# libraries to build and carry for nothing.
target_compile_definitions(Crumbotron PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
# The sound-only resources serve the LV2 binary, which Windows does without.
if(TARGET CrumbotronSoundData)
    set_target_properties(CrumbotronSoundData PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

# The installer (Debian's NSIS) and the zip, from one staging folder.
set(CRUMBOTRON_WINDOWS_STAGE "${CMAKE_BINARY_DIR}/stage")
set(CRUMBOTRON_WINDOWS_SETUP "${CMAKE_BINARY_DIR}/Crumbotron-${PROJECT_VERSION}-win64-setup.exe")
set(CRUMBOTRON_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/Crumbotron-${PROJECT_VERSION}-win64.zip")
# The read-me names the version the build has.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt" "${CMAKE_BINARY_DIR}/packaging/README.txt" @ONLY NEWLINE_STYLE UNIX)
set(CRUMBOTRON_VST3_BUNDLE_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:Crumbotron_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
find_program(CRUMBOTRON_MAKENSIS makensis REQUIRED)
find_program(CRUMBOTRON_ZIP zip REQUIRED)
add_custom_command(
    OUTPUT "${CRUMBOTRON_WINDOWS_SETUP}" "${CRUMBOTRON_WINDOWS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CRUMBOTRON_WINDOWS_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CRUMBOTRON_WINDOWS_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${CRUMBOTRON_VST3_BUNDLE_DIR}" "${CRUMBOTRON_WINDOWS_STAGE}/Crumbotron.vst3"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Crumbotron_CLAP>" "${CRUMBOTRON_WINDOWS_STAGE}/Crumbotron.clap"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Crumbotron_Standalone>" "$<TARGET_FILE:crumbotron-render>"
            "${CMAKE_BINARY_DIR}/packaging/README.txt" "${CRUMBOTRON_WINDOWS_STAGE}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${CRUMBOTRON_WINDOWS_STAGE}/LICENSE.txt"
    COMMAND "${CRUMBOTRON_MAKENSIS}" -V2 -DVERSION=${PROJECT_VERSION} "-DCOMPANY=${CRUMBOTRON_VENDOR}"
            -DSTAGE=${CRUMBOTRON_WINDOWS_STAGE}
            -DOUTFILE=${CRUMBOTRON_WINDOWS_SETUP} "${PROJECT_SOURCE_DIR}/packaging/windows/Crumbotron.nsi"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${CRUMBOTRON_WINDOWS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E chdir "${CRUMBOTRON_WINDOWS_STAGE}" "${CRUMBOTRON_ZIP}" -q -r -X "${CRUMBOTRON_WINDOWS_ZIP}" .
    DEPENDS Crumbotron_VST3 Crumbotron_CLAP Crumbotron_Standalone crumbotron-render
            "${PROJECT_SOURCE_DIR}/packaging/windows/Crumbotron.nsi" "${CMAKE_BINARY_DIR}/packaging/README.txt"
            "${PROJECT_SOURCE_DIR}/LICENSE"
    COMMENT "Packing the installer and the zip"
    VERBATIM)
add_custom_target(crumbotron_windows_packages ALL DEPENDS "${CRUMBOTRON_WINDOWS_SETUP}" "${CRUMBOTRON_WINDOWS_ZIP}")

option(CRUMBOTRON_WINE_TESTS "Build the Windows host tests and run the Windows build under Wine with ctest" ON)
if(NOT CRUMBOTRON_WINE_TESTS)
    return()
endif()
enable_testing()

# The Linux build the Windows programs are held to.
set(CRUMBOTRON_LINUX_BUILD "${PROJECT_SOURCE_DIR}/build" CACHE PATH "The Linux build the Windows one is compared with")
set(CRUMBOTRON_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine")

# The VST3 host tests, as on Linux, built here with JUCE's VST3 hosting and
# GoogleTest from Debian's sources. Hosting needs a JUCE of its own (the
# plug-in must not carry it).
add_subdirectory(/usr/src/googletest/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

add_library(crumbotron_wine_host_juce STATIC)
target_link_libraries(crumbotron_wine_host_juce
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        PkgConfig::CRUMBOTRON_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
# The test of the editor on screen turns JUCE's message loop by hand
# (runDispatchLoopUntil), which needs modal loops.
crumbotron_juce_settings(crumbotron_wine_host_juce
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1)
target_include_directories(crumbotron_wine_host_juce INTERFACE
    $<TARGET_PROPERTY:crumbotron_wine_host_juce,INCLUDE_DIRECTORIES>)
target_compile_options(crumbotron_wine_host_juce PUBLIC -Wno-dangling-pointer)

add_executable(crumbotron_wine_host_tests
    "${PROJECT_SOURCE_DIR}/tests/hosts/Vst3HostTests.cpp"
    "${PROJECT_SOURCE_DIR}/tests/windows/Vst3OnWindowsTests.cpp"
    "${PROJECT_SOURCE_DIR}/tests/windows/Vst3HostMain.cpp")
target_include_directories(crumbotron_wine_host_tests PRIVATE "${PROJECT_SOURCE_DIR}/Source" "${PROJECT_SOURCE_DIR}/tests/hosts")
# A test plays a block through the plug-in's own VST3 interfaces, timing what JUCE's hosting cannot.
target_include_directories(crumbotron_wine_host_tests SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_link_libraries(crumbotron_wine_host_tests PRIVATE
    crumbotron_engine crumbotron_controllers crumbotron_settings crumbotron_files crumbotron_wine_host_juce
    crumbotron_identity gtest)
# Paths as a program under Wine sees the build machine's files: on drive Z.
# JUCE 7.0.5 hosts a Windows VST3 by the module inside the bundle.
target_compile_definitions(crumbotron_wine_host_tests PRIVATE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    CRUMBOTRON_VST3_BUNDLE="Z:$<TARGET_FILE:Crumbotron_VST3>"
    CRUMBOTRON_BACKGROUND_PICTURE="Z:${PROJECT_SOURCE_DIR}/Resources/images/background.png")
add_dependencies(crumbotron_wine_host_tests Crumbotron_VST3)

set(CRUMBOTRON_WINE_TEST_DIR "${PROJECT_SOURCE_DIR}/tests/windows")
add_test(NAME wine/RendererMatchesLinux
    COMMAND bash "${CRUMBOTRON_WINE_TEST_DIR}/renderer-under-wine.sh"
            "${CRUMBOTRON_LINUX_BUILD}/crumbotron-render" "$<TARGET_FILE:crumbotron-render>" "${CRUMBOTRON_WINE_PREFIX}")
add_test(NAME wine/Vst3Host
    COMMAND bash "${CRUMBOTRON_WINE_TEST_DIR}/run-under-wine.sh" "${CRUMBOTRON_WINE_PREFIX}"
            "$<TARGET_FILE:crumbotron_wine_host_tests>" --gtest_filter=-InstalledVst3.*)
add_test(NAME wine/StandaloneApp
    COMMAND bash "${CRUMBOTRON_WINE_TEST_DIR}/standalone-under-wine.sh" "${CRUMBOTRON_WINE_PREFIX}"
            "$<TARGET_FILE:Crumbotron_Standalone>" "${CMAKE_BINARY_DIR}/screenshots"
            "${PROJECT_SOURCE_DIR}/Resources/images/background.png")
add_test(NAME wine/ProgramsNeedOnlyWindowsOwnDlls
    COMMAND bash "${CRUMBOTRON_WINE_TEST_DIR}/needs-only-windows-dlls.sh" "${CRUMBOTRON_WINE_PREFIX}"
            "$<TARGET_FILE:Crumbotron_Standalone>" "$<TARGET_FILE:crumbotron-render>" "$<TARGET_FILE:Crumbotron_VST3>"
            "$<TARGET_FILE:Crumbotron_CLAP>")
# The installer gets a fresh Windows of its own.
add_test(NAME wine/InstallerInstallsAndUninstalls
    COMMAND bash "${CRUMBOTRON_WINE_TEST_DIR}/installer-under-wine.sh" "${CMAKE_BINARY_DIR}/wine-installer"
            "${CRUMBOTRON_WINDOWS_SETUP}" "$<TARGET_FILE:crumbotron_wine_host_tests>" "${PROJECT_VERSION}")
set_tests_properties(wine/RendererMatchesLinux wine/Vst3Host wine/StandaloneApp wine/ProgramsNeedOnlyWindowsOwnDlls
                     wine/InstallerInstallsAndUninstalls
    PROPERTIES TIMEOUT 900)
# Wine's desktop process serves every program of a prefix on the display of
# the first: one test at a time in the shared prefix.
set_tests_properties(wine/RendererMatchesLinux wine/Vst3Host wine/StandaloneApp wine/ProgramsNeedOnlyWindowsOwnDlls
    PROPERTIES RESOURCE_LOCK crumbotron_wine_prefix)
