find_package(benchmark REQUIRED)

file(GLOB CRUMBOTRON_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/*.cpp")
if(CRUMBOTRON_BENCH_SOURCES)
    add_executable(crumbotron_bench ${CRUMBOTRON_BENCH_SOURCES})
    crumbotron_use_shared_code(crumbotron_bench)
    target_link_libraries(crumbotron_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
endif()
