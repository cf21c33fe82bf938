# velmorin_compile_shaders(OUT var SOURCE_DIR dir OUTPUT_DIR dir EMBED_PREFIX prefix FILES a.frag ...
#                          [STRIP_EXTENSION] [INCLUDE_DIRS dir ...])
#
# Compiles GLSL (Vulkan dialect) to SPIR-V at build time; a shader that does not compile breaks the build.
# Appends "prefix/<file>.spv=<output>" entries for velmorin_embed to `var` ("prefix/<stem>.spv" with
# STRIP_EXTENSION).
include_guard(GLOBAL)
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)

function(velmorin_compile_shaders)
    cmake_parse_arguments(ARG "STRIP_EXTENSION" "OUT;SOURCE_DIR;OUTPUT_DIR;EMBED_PREFIX" "FILES;INCLUDE_DIRS" ${ARGN})
    set(includes "")
    foreach(dir IN LISTS ARG_INCLUDE_DIRS)
        list(APPEND includes -I${dir})
    endforeach()
    set(entries ${${ARG_OUT}})
    foreach(name IN LISTS ARG_FILES)
        if(ARG_STRIP_EXTENSION)
            get_filename_component(stem ${name} NAME_WE)
            set(spv_name ${stem}.spv)
        else()
            set(spv_name ${name}.spv)
        endif()
        set(spv ${ARG_OUTPUT_DIR}/${spv_name})
        add_custom_command(
            OUTPUT ${spv}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
            COMMAND ${GLSLANG_VALIDATOR} -V --target-env vulkan1.3 --quiet ${includes} --depfile ${spv}.d -o ${spv}
                    ${ARG_SOURCE_DIR}/${name}
            MAIN_DEPENDENCY ${ARG_SOURCE_DIR}/${name}
            DEPFILE ${spv}.d
            COMMENT "Compiling shader ${name}"
            VERBATIM)
        list(APPEND entries ${ARG_EMBED_PREFIX}/${spv_name}=${spv})
    endforeach()
    set(${ARG_OUT} ${entries} PARENT_SCOPE)
endfunction()
