# Checked builds of everything, the JUCE modules included, so that a fault
# anywhere on the instrument's paths is caught where it happens.
option(CRUMBOTRON_ASAN_UBSAN "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CRUMBOTRON_TSAN "Build everything with ThreadSanitizer" OFF)
option(CRUMBOTRON_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only; pairs with CRUMBOTRON_ASAN_UBSAN)" OFF)

if(CRUMBOTRON_ASAN_UBSAN AND CRUMBOTRON_TSAN)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot share a build; choose one.")
endif()

set(CRUMBOTRON_SANITIZER_FLAGS "")
if(CRUMBOTRON_ASAN_UBSAN)
    list(APPEND CRUMBOTRON_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
if(CRUMBOTRON_TSAN)
    list(APPEND CRUMBOTRON_SANITIZER_FLAGS -fsanitize=thread)
endif()
if(CRUMBOTRON_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang).")
    endif()
    # Coverage feedback for the fuzzers in all shared code; libFuzzer itself
    # is linked into the fuzz targets only.
    list(APPEND CRUMBOTRON_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()

if(CRUMBOTRON_SANITIZER_FLAGS)
    list(APPEND CRUMBOTRON_SANITIZER_FLAGS -fno-omit-frame-pointer -gline-tables-only)
    add_compile_options(${CRUMBOTRON_SANITIZER_FLAGS})
    add_link_options(${CRUMBOTRON_SANITIZER_FLAGS})
endif()
