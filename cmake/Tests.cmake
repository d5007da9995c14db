find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB CRUMBOTRON_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*.cpp")
# The LV2 editor's one use of JUCE's own message loop is tested here too.
add_executable(crumbotron_tests ${CRUMBOTRON_TEST_SOURCES} "${PROJECT_SOURCE_DIR}/Source/Lv2/HostDrivenMessages.cpp")
crumbotron_use_shared_code(crumbotron_tests)
target_link_libraries(crumbotron_tests PRIVATE GTest::gtest)
target_compile_definitions(crumbotron_tests PRIVATE
    CRUMBOTRON_RENDER_PATH="$<TARGET_FILE:crumbotron-render>")
add_dependencies(crumbotron_tests crumbotron-render)
gtest_discover_tests(crumbotron_tests DISCOVERY_TIMEOUT 60)
