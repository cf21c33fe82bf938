# stb, as Debian ships it: headers under /usr/include/stb (tinygltf includes <stb_image.h>, so the
# folder itself goes on the include path) and the implementations compiled into libstb.
include_guard(GLOBAL)
find_path(VELMORIN_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(VELMORIN_STB_LIBRARY stb REQUIRED)
add_library(stb::stb UNKNOWN IMPORTED)
set_target_properties(stb::stb PROPERTIES
    IMPORTED_LOCATION ${VELMORIN_STB_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${VELMORIN_STB_INCLUDE_DIR})
