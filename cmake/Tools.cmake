file(GLOB CRUMBOTRON_RENDER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/render/*.cpp")
add_executable(crumbotron-render ${CRUMBOTRON_RENDER_SOURCES})
crumbotron_use_shared_code(crumbotron-render)
