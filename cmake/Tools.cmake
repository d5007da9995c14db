# The command-line front of the renderer; its options and timeline are the
# Source/Render room, which the web renderer shares.
file(GLOB CRUMBOTRON_RENDER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/render/*.cpp")
add_executable(crumbotron-render ${CRUMBOTRON_RENDER_SOURCES})
target_link_libraries(crumbotron-render PRIVATE crumbotron_render_core)
crumbotron_use_shared_code(crumbotron-render)
