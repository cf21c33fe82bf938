#include "render/camera.hpp"
#include <gtest/gtest.h>
TEST(Camera, Placeholder) {}
