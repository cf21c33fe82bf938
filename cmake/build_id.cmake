# The build's identifier (32 lowercase hexadecimal digits): a digest of the
# files the program is built from and of the settings it is built with, taken
# at build time, so that the same sources and settings always give the same
# identifier and any change gives another. Configuring again changes nothing:
# the generated source is rewritten only when the identifier changes.
include_guard(GLOBAL)

set(VELMORIN_BUILD_ID "" CACHE STRING
    "This build's identifier, 32 lowercase hexadecimal digits; empty: a digest of the sources and build settings")

# velmorin_build_id(TARGET name SOURCE file ID_FILE file ROOT dir [INPUT_DIRS dir...] [INPUT_FILES file...]
#                   FUNCTION name NAMESPACE ns HEADER h)
# Adds the always-run target `name`, which writes SOURCE (defining `std::string_view FUNCTION()` in NAMESPACE,
# declared in HEADER) and ID_FILE (the identifier and a line break). INPUT_DIRS are read recursively and
# INPUT_FILES one by one, relative to ROOT unless absolute. The settings that count are the compilers and the
# cache's build type, flags and VELMORIN_ options (but the tests' own), read when the target runs: by then
# every directory has set its options.
function(velmorin_build_id)
    cmake_parse_arguments(ARG "" "TARGET;SOURCE;ID_FILE;ROOT;FUNCTION;NAMESPACE;HEADER" "INPUT_DIRS;INPUT_FILES" ${ARGN})
    if(VELMORIN_BUILD_ID)
        if(NOT VELMORIN_BUILD_ID MATCHES "^[0-9a-f]+$")
            message(FATAL_ERROR "VELMORIN_BUILD_ID must be lowercase hexadecimal digits")
        endif()
        string(LENGTH "${VELMORIN_BUILD_ID}" length)
        if(NOT length EQUAL 32)
            message(FATAL_ERROR "VELMORIN_BUILD_ID must have 32 digits")
        endif()
    endif()
    # What the digest reads, in a file that configuring rewrites only when it changes.
    set(inputs ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.inputs)
    set(compilers "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION} ${CMAKE_SYSTEM_PROCESSOR}")
    file(CONFIGURE OUTPUT ${inputs} CONTENT [[
set(fixed_id "@VELMORIN_BUILD_ID@")
set(root "@ARG_ROOT@")
set(input_dirs "@ARG_INPUT_DIRS@")
set(input_files "@ARG_INPUT_FILES@")
set(compilers "@compilers@")
set(cache_file "@CMAKE_BINARY_DIR@/CMakeCache.txt")
set(source "@ARG_SOURCE@")
set(id_file "@ARG_ID_FILE@")
set(function "@ARG_FUNCTION@")
set(namespace "@ARG_NAMESPACE@")
set(header "@ARG_HEADER@")
]] @ONLY)
    add_custom_target(${ARG_TARGET}
        COMMAND ${CMAKE_COMMAND} -DINPUTS=${inputs} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_id_digest.cmake
        BYPRODUCTS ${ARG_SOURCE} ${ARG_ID_FILE}
        VERBATIM)
    set_property(TARGET ${ARG_TARGET} PROPERTY VELMORIN_BUILD_ID_SOURCE ${ARG_SOURCE})
endfunction()

# velmorin_carry_build_id(program id_target): the program is built with the identifier of `id_target`
# (and relinked when it changes; no other program is).
function(velmorin_carry_build_id program id_target)
    get_property(source TARGET ${id_target} PROPERTY VELMORIN_BUILD_ID_SOURCE)
    target_sources(${program} PRIVATE ${source})
    add_dependencies(${program} ${id_target})
endfunction()
