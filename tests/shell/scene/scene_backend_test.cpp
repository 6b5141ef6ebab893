#include "shell/scene_backend.h"

#include <gtest/gtest.h>

namespace qorvex::shell {
namespace {

TEST(SoftwareGlRenderer, TellsProcessorRasterisersFromGraphicsHardware) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"LLVMPIPE (LLVM 12.0.0, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 630)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_gl_renderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace qorvex::shell
