// The one translation unit of the engine that compiles tinygltf. Its stb
// image code stays out (TINYGLTF_NO_STB_IMAGE, set for the whole library):
// images are decoded by our own callback in read.cpp, which compiles its own
// static copy of stb for PNG alone.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
