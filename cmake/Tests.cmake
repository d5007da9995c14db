find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB CRUMBOTRON_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*.cpp")
# The LV2 editor's one use of JUCE's own message loop is tested here too, and
# the editor on an X server of a test's own takes the window manager's atoms.
find_package(X11 REQUIRED)
add_executable(crumbotron_tests ${CRUMBOTRON_TEST_SOURCES} "${PROJECT_SOURCE_DIR}/Source/HostWindows/HostDrivenMessages.cpp"
    "${PROJECT_SOURCE_DIR}/Source/HostWindows/WindowManagerAtoms.cpp")
crumbotron_use_shared_code(crumbotron_tests)
target_link_libraries(crumbotron_tests PRIVATE GTest::gtest X11::X11 crumbotron_render_core)
target_compile_definitions(crumbotron_tests PRIVATE
    CRUMBOTRON_RENDER_PATH="$<TARGET_FILE:crumbotron-render>")
add_dependencies(crumbotron_tests crumbotron-render)
gtest_discover_tests(crumbotron_tests DISCOVERY_TIMEOUT 60)

# The rooms' boundaries, held by the build: each library's compile sees only
# the JUCE modules it may use, and nothing under Source/ includes from outside it.
if(CMAKE_HOST_UNIX)
    # A library may not find the GUI, juce_audio_processors, nor any module
    # another library sees and it does not.
    set(juce_modules_of_libraries juce_gui_basics juce_audio_processors)
    foreach(library IN LISTS CRUMBOTRON_LIBRARIES)
        get_target_property(allowed ${library} CRUMBOTRON_JUCE_MODULES)
        list(APPEND juce_modules_of_libraries ${allowed})
    endforeach()
    list(REMOVE_DUPLICATES juce_modules_of_libraries)
    foreach(library IN LISTS CRUMBOTRON_LIBRARIES)
        get_target_property(allowed ${library} CRUMBOTRON_JUCE_MODULES)
        set(forbidden ${juce_modules_of_libraries})
        list(REMOVE_ITEM forbidden ${allowed})
        list(JOIN allowed " " allowed)
        list(JOIN forbidden " " forbidden)
        add_test(NAME build/${library}SeesOnlyItsJuceModules
            COMMAND bash "${PROJECT_SOURCE_DIR}/tests/build/juce-modules-seen.sh" "${CMAKE_CXX_COMPILER}"
                    "${allowed}" "${forbidden}"
                    "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,;-I>"
                    "-D$<JOIN:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,;-D>"
            COMMAND_EXPAND_LISTS)
    endforeach()
    # The scripts take the version and the names from where the build does.
    add_test(NAME build/ScriptsReadTheVersionAndNamesTheBuildHas
        COMMAND bash -c ". \"$1/scripts/identity.sh\" && names=\"$crumbotron_version|$crumbotron_vendor|$crumbotron_app_id\" && echo \"$names\" && [ \"$names\" = \"$2\" ]"
                -- "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}|${CRUMBOTRON_VENDOR}|${CRUMBOTRON_APP_ID}")
    add_test(NAME build/SourceIncludesStayInSource
        COMMAND bash "${PROJECT_SOURCE_DIR}/tests/build/source-includes-stay-in-source.sh" "${PROJECT_SOURCE_DIR}/Source")
endif()
