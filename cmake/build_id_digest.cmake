# Run at build time by the target of velmorin_build_id (build_id.cmake):
#   cmake -DINPUTS=<file written by velmorin_build_id> -P build_id_digest.cmake
# Hashes every input file (by its path below the root and its content) and the
# settings, and writes the identifier where it goes, touching nothing that did
# not change.
include(${INPUTS})

if(fixed_id)
    set(id ${fixed_id})
else()
    set(files "")
    foreach(dir IN LISTS input_dirs)
        file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/${dir}/*)
        list(APPEND files ${found})
    endforeach()
    foreach(file IN LISTS input_files)
        if(IS_ABSOLUTE ${file})
            list(APPEND files ${file})
        else()
            file(RELATIVE_PATH file ${root} ${root}/${file})
            list(APPEND files ${file})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    file(STRINGS ${cache_file} settings REGEX "^(VELMORIN_|CMAKE_BUILD_TYPE|CMAKE_C(XX)?_FLAGS|CMAKE_EXE_LINKER_FLAGS)")
    list(FILTER settings EXCLUDE REGEX "^VELMORIN_(TEST_|BUILD_ID)")
    list(JOIN settings "\n" settings)
    set(listing "${compilers}\n${settings}\n")
    foreach(file IN LISTS files)
        if(IS_ABSOLUTE ${file})
            set(path ${file})
        else()
            set(path ${root}/${file})
        endif()
        if(EXISTS ${path})
            file(SHA256 ${path} digest)
        else()
            set(digest "missing")
        endif()
        string(APPEND listing "${file} ${digest}\n")
    endforeach()
    string(SHA256 digest "${listing}")
    string(SUBSTRING ${digest} 0 32 id)
endif()

function(write_if_changed path content)
    if(EXISTS ${path})
        file(READ ${path} old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE ${path} "${content}")
endfunction()

write_if_changed(${id_file} "${id}\n")
write_if_changed(${source} "// Made at build time from the sources and the build settings.
#include \"${header}\"

namespace ${namespace} {

std::string_view ${function}() { return \"${id}\"; }

}  // namespace ${namespace}
")
