// The one translation unit of the engine that compiles tinygltf. Its stb
// image code stays out (TINYGLTF_NO_STB_IMAGE, set for the whole library):
// images are decoded by our own callback in load.cpp, through the system's
// stb library, so no stb implementation is defined here.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
