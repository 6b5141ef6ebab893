/*
 * Table tests for two checks on text: whether an OpenGL renderer name means drawing on the
 * processor, and whether a space-separated extension list holds a given name. Both take plain
 * strings, so no window or GL context is created.
 */
#include "shell/scene_backend.h"

#include <gtest/gtest.h>

namespace qorvex::shell {
namespace {

// Case must not matter, as both spellings of llvmpipe show. "LLVM" alone must not decide it
// either: the AMD row contains "LLVM 15.0.6" and is still hardware. An empty name counts as
// hardware.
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

// The search may not stop at the first hit. In "GLX_ARB_create_context_profile
// GLX_ARB_create_context" the name first occurs at index 0, but "_" follows it; the occurrence
// after the space is the whole name. An empty name is never listed, although a plain text search
// would find it anywhere.
TEST(ExtensionList, FindsOnlyWholeNames) {
  constexpr const char* kMesa =
      "GLX_ARB_create_context GLX_EXT_visual_info GLX_MESA_copy_sub_buffer GLX_MESA_query_renderer GLX_SGIX_pbuffer ";
  struct Case {
    const char* extensions;
    const char* name;
    bool listed;
  } cases[] = {
      {kMesa, "GLX_MESA_query_renderer", true},
      {kMesa, "GLX_ARB_create_context", true},   // the first
      {kMesa, "GLX_SGIX_pbuffer", true},         // the last, before the trailing space
      {"GLX_MESA_query_renderer", "GLX_MESA_query_renderer", true},
      {"GLX_ARB_create_context GLX_ARB_create_context_profile", "GLX_ARB_create_context_profile", true},
      // A longer name that begins with it, and one that ends with it, are other extensions.
      {"GLX_MESA_query_renderer_foo GLX_EXT_visual_info", "GLX_MESA_query_renderer", false},
      {"GLX_XMESA_query_renderer", "GLX_MESA_query_renderer", false},
      {"GLX_ARB_create_context_profile GLX_ARB_create_context", "GLX_ARB_create_context", true},
      {"GLX_ARB_create_context_profile", "GLX_ARB_create_context", false},
      {"GLX_EXT_visual_info", "GLX_MESA_query_renderer", false},
      {"", "GLX_MESA_query_renderer", false},
      {kMesa, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(lists_extension(c.extensions, c.name), c.listed) << c.name << " in " << c.extensions;
}

}  // namespace
}  // namespace qorvex::shell
