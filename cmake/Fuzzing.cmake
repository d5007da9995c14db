# One libFuzzer target per way bytes get into the instrument. Each runs as a
# test for a bounded time, starting from its committed seed corpus (which also
# holds the small inputs that once found a fault); what it discovers on the way
# goes into the build folder, never into the source tree.
set(CRUMBOTRON_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs as a test")

set(CRUMBOTRON_FUZZ_TARGETS state preset midi midi_file parameters state_values lv2_run lv2_state)
foreach(name IN LISTS CRUMBOTRON_FUZZ_TARGETS)
    set(target crumbotron_fuzz_${name})
    add_executable(${target} "${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_${name}.cpp")
    crumbotron_use_shared_code(${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/fuzz")
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    if(name MATCHES "^lv2_")
        # The LV2 plug-in's code, compiled here against the shared code's JUCE.
        target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/Source/Lv2/Lv2Plugin.cpp"
                                         "${PROJECT_SOURCE_DIR}/Source/Lv2/Lv2Protocol.cpp")
        target_link_libraries(${target} PRIVATE crumbotron_identity)
    endif()
    if(name STREQUAL "midi_file")
        # The renderer's reading of a MIDI file.
        target_link_libraries(${target} PRIVATE crumbotron_render_core)
    endif()

    set(found "${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}/found")
    set(artifacts "${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name}/artifacts/")
    file(MAKE_DIRECTORY "${found}" "${artifacts}")
    add_test(NAME fuzz.${name}
             COMMAND ${target} -max_total_time=${CRUMBOTRON_FUZZ_SECONDS} -timeout=20 -print_final_stats=1
                     -artifact_prefix=${artifacts} "${found}" "${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name}")
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
endforeach()
