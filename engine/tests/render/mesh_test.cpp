#include "render/mesh.hpp"
#include <gtest/gtest.h>
TEST(Mesh, Placeholder) {}
