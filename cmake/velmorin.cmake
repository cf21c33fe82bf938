# Shared build settings and helpers for every velmorin target.

add_library(velmorin_options INTERFACE)
target_compile_options(velmorin_options INTERFACE
    -Wall -Wextra -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
if(VELMORIN_SANITIZE)
    target_compile_options(velmorin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(velmorin_options INTERFACE -fsanitize=address,undefined)
endif()

# velmorin_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [INCLUDE dir])
function(velmorin_library name)
    cmake_parse_arguments(ARG "" "INCLUDE" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    if(ARG_INCLUDE)
        target_include_directories(${name} ${scope} ${ARG_INCLUDE})
    endif()
    target_link_libraries(${name} ${scope} velmorin_options ${ARG_DEPS})
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# velmorin_test(NAME LABEL unit|app|render|e2e SOURCES ... [DEPS ...] [ENV VAR=value ...])
# Tests are listed when CTest runs, so a test binary that needs a device or a
# display is never started at build time.
function(velmorin_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS;ENV" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "velmorin_test(${name}) needs a LABEL")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmorin_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    set(properties LABELS ${ARG_LABEL})
    if(ARG_ENV)
        list(APPEND properties ENVIRONMENT "${ARG_ENV}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
