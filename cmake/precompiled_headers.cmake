# Precompiled headers, each built once and reused by every target whose flags agree: one for the
# tests (gtest, gmock, the standard library, glm, fmt), one for the logic libraries (the standard
# library). GCC refuses a precompiled header built with other macros (-Winvalid-pch, an error in
# the presets), so every test sees fmt's definitions, through velmorin_test_pch_flags.
include_guard(GLOBAL)
option(VELMORIN_PCH "Precompile the headers most targets include" ON)
find_package(fmt REQUIRED)

set(VELMORIN_STD_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstring> <functional> <map> <memory>
    <mutex> <optional> <set> <span> <sstream> <string> <string_view> <tuple> <type_traits> <unordered_map>
    <utility> <variant> <vector>)

add_library(velmorin_test_pch_flags INTERFACE)
target_link_libraries(velmorin_test_pch_flags INTERFACE fmt::fmt)

if(VELMORIN_PCH)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/velmorin_pch/anchor.cpp CONTENT "// Carries the shared precompiled headers.\n")

    add_library(velmorin_test_pch STATIC ${CMAKE_BINARY_DIR}/velmorin_pch/anchor.cpp)
    target_link_libraries(velmorin_test_pch PRIVATE velmorin_options velmorin_test_pch_flags GTest::gmock GTest::gtest)
    target_compile_options(velmorin_test_pch PRIVATE ${VELMORIN_TEST_OPTIMISATION})
    target_precompile_headers(velmorin_test_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h> ${VELMORIN_STD_HEADERS} <glm/glm.hpp> <fmt/format.h>)

    add_library(velmorin_logic_pch STATIC ${CMAKE_BINARY_DIR}/velmorin_pch/anchor.cpp)
    target_link_libraries(velmorin_logic_pch PRIVATE velmorin_options)
    target_precompile_headers(velmorin_logic_pch PRIVATE ${VELMORIN_STD_HEADERS})
endif()

# A test whose direct dependencies bring macros of their own (pkg-config's -D flags) cannot
# reuse the shared header: it gets one of its own.
function(velmorin_use_test_pch target)
    if(NOT VELMORIN_PCH)
        return()
    endif()
    foreach(dep IN LISTS ARGN)
        if(TARGET ${dep})
            get_target_property(options ${dep} INTERFACE_COMPILE_OPTIONS)
            if(options AND "${options}" MATCHES "(^|;)-D")
                target_precompile_headers(${target} PRIVATE
                    <gtest/gtest.h> <gmock/gmock.h> ${VELMORIN_STD_HEADERS} <glm/glm.hpp> <fmt/format.h>)
                return()
            endif()
        endif()
    endforeach()
    target_precompile_headers(${target} REUSE_FROM velmorin_test_pch)
endfunction()

function(velmorin_use_logic_pch target)
    if(VELMORIN_PCH)
        target_precompile_headers(${target} REUSE_FROM velmorin_logic_pch)
    endif()
endfunction()
