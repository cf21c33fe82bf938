# Shared build settings and helpers for every velmorin target.
include_guard(GLOBAL)

# Warnings are errors only where a preset asks for it (CMAKE_COMPILE_WARNING_AS_ERROR), so that
# any configuration a user picks, with any compiler, still builds.
add_library(velmorin_options INTERFACE)
target_compile_options(velmorin_options INTERFACE
    -Wall -Wextra
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # GCC 12 and later see false positives in inlined standard library code, more of them at -O3:
    # they still print, but never fail a build.
    target_compile_options(velmorin_options INTERFACE
        -Wno-error=restrict -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()

# VELMORIN_SANITIZE: "address" (address and undefined behaviour; ON means the same) or "thread".
if(VELMORIN_SANITIZE STREQUAL "thread")
    target_compile_options(velmorin_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(velmorin_options INTERFACE -fsanitize=thread)
elseif(VELMORIN_SANITIZE STREQUAL "address" OR VELMORIN_SANITIZE)
    target_compile_options(velmorin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(velmorin_options INTERFACE -fsanitize=address,undefined)
endif()

# Unity builds: a library's sources compile in batches, so the headers they share (the ECS, glm,
# fmt, the standard library) are parsed once a batch rather than once a file. A source that cannot
# share a batch (a clashing name in an unnamed namespace, a macro) sets SKIP_UNITY_BUILD_INCLUSION.
option(VELMORIN_UNITY "Compile each library's sources in batches" ON)
set(VELMORIN_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# mold links the eighty-odd test programs in a fraction of ld's time; without it the default linker.
set(VELMORIN_LINKER mold CACHE STRING "The linker gcc's -fuse-ld picks when installed (empty: the default)")
if(VELMORIN_LINKER)
    find_program(VELMORIN_LINKER_PROGRAM NAMES ld.${VELMORIN_LINKER} ${VELMORIN_LINKER})
    if(VELMORIN_LINKER_PROGRAM)
        add_link_options(-fuse-ld=${VELMORIN_LINKER})
        if(VELMORIN_LINKER STREQUAL "mold")
            # mold 1.10 can start the read-only-after-relocation range a few bytes before the page of
            # the data it covers, on a page nothing maps: such a program fails to load ("cannot apply
            # additional memory protection after relocation"). Segments that start on their own pages
            # keep the range inside the data.
            add_link_options(-Wl,-z,separate-loadable-segments)
        endif()
    else()
        message(STATUS "No ${VELMORIN_LINKER}: linking with the default linker")
    endif()
endif()

# Test programs (and the precompiled header they share) at -O1 in the optimised build.
set(VELMORIN_TEST_OPTIMISATION $<$<CONFIG:RelWithDebInfo>:-O1>)

include(${CMAKE_CURRENT_LIST_DIR}/stb.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cmake)

# velmorin_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [INCLUDE dir])
function(velmorin_library name)
    cmake_parse_arguments(ARG "" "INCLUDE" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        set(scope PUBLIC)
        list(LENGTH ARG_SOURCES source_count)
        if(VELMORIN_UNITY AND source_count GREATER 2)
            set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                UNITY_BUILD_BATCH_SIZE ${VELMORIN_UNITY_BATCH})
        endif()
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

# velmorin_test(NAME LABEL unit|app|render|e2e SOURCES ... [DEPS ...] [ENV VAR=value ...] [THREADS])
# Tests are listed when CTest runs, so a test binary that needs a device or a
# display is never started at build time. THREADS marks a test that starts threads: the
# thread-sanitizer build (VELMORIN_SANITIZE=thread) builds and lists only those, labelled `threads`.
function(velmorin_test name)
    cmake_parse_arguments(ARG "THREADS" "LABEL" "SOURCES;DEPS;ENV" ${ARGN})
    if(NOT ARG_LABEL)
        message(FATAL_ERROR "velmorin_test(${name}) needs a LABEL")
    endif()
    set(label ${ARG_LABEL})
    if(VELMORIN_SANITIZE STREQUAL "thread")
        if(NOT ARG_THREADS)
            # Still defined, for targets that name it, but neither built nor listed.
            add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
            target_link_libraries(${name} PRIVATE velmorin_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
            return()
        endif()
        set(label threads)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE velmorin_options ${ARG_DEPS} velmorin_test_pch_flags
        GTest::gmock GTest::gtest_main)
    # Tests gain nothing from the last optimisations, which cost a fifth of their compile time.
    target_compile_options(${name} PRIVATE ${VELMORIN_TEST_OPTIMISATION})
    # A test program's files share the game's headers and most of their instantiations.
    list(LENGTH ARG_SOURCES source_count)
    if(VELMORIN_UNITY AND source_count GREATER 1)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
            UNITY_BUILD_BATCH_SIZE ${VELMORIN_UNITY_BATCH})
    endif()
    velmorin_use_test_pch(${name} ${ARG_DEPS})
    if(ARG_THREADS)
        if(NOT TARGET velmorin_thread_tests)
            add_custom_target(velmorin_thread_tests)
        endif()
        add_dependencies(velmorin_thread_tests ${name})
    endif()
    set(properties LABELS ${label})
    if(ARG_ENV)
        # Test discovery expands the properties three more times, each halving the backslashes before
        # a semicolon: escaped so, the variables reach each test as one list, where unescaped every one
        # after the first became a property name and was never set.
        string(REPEAT "\\" 8 escape)
        string(REPLACE ";" "${escape};" env "${ARG_ENV}")
        list(APPEND properties ENVIRONMENT "${env}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
