# velmorin_embed(TARGET target NAME table FILES embedded/path=file ...)
#
# Links the files into TARGET as one table of path and bytes, read through
# `engine::EmbeddedTable <table>_embedded_table()` declared in
# "<table>_embedded.hpp". The bytes come in through the assembler's .incbin, so
# large files cost no compile time. Files may be outputs of custom commands of
# the same directory.
include_guard(GLOBAL)

function(velmorin_embed)
    cmake_parse_arguments(ARG "" "TARGET;NAME" "FILES" ${ARGN})
    if(NOT ARG_TARGET OR NOT ARG_NAME)
        message(FATAL_ERROR "velmorin_embed needs TARGET and NAME")
    endif()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/embed_${ARG_NAME})
    set(manifest_text "")
    set(files "")
    foreach(item IN LISTS ARG_FILES)
        string(FIND "${item}" "=" eq)
        if(eq LESS 1)
            message(FATAL_ERROR "velmorin_embed(${ARG_NAME}): '${item}' is not path=file")
        endif()
        math(EXPR file_start "${eq} + 1")
        string(SUBSTRING "${item}" ${file_start} -1 file)
        string(APPEND manifest_text "${item}\n")
        list(APPEND files ${file})
    endforeach()
    set(manifest ${dir}/manifest.txt)
    file(GENERATE OUTPUT ${manifest} CONTENT "${manifest_text}")
    set(out_cpp ${dir}/${ARG_NAME}_embedded.cpp)
    set(out_hpp ${dir}/${ARG_NAME}_embedded.hpp)
    add_custom_command(
        OUTPUT ${out_cpp} ${out_hpp}
        COMMAND velmorin_embed_tool ${ARG_NAME} ${manifest} ${out_cpp} ${out_hpp}
        DEPENDS velmorin_embed_tool ${manifest} ${files}
        COMMENT "Embedding ${ARG_NAME}"
        VERBATIM)
    # .incbin is invisible to the compiler's dependency scan.
    set_source_files_properties(${out_cpp} PROPERTIES OBJECT_DEPENDS "${files}")
    target_sources(${ARG_TARGET} PRIVATE ${out_cpp} ${out_hpp})
    target_include_directories(${ARG_TARGET} PUBLIC ${dir})
endfunction()
