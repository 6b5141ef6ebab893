#include "shell/scene_backend.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace qorvex::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// The renderer of a small OpenGL context, or nullopt where none can be made current.
std::optional<std::string> gl_renderer() {
  QOpenGLContext context;
  if (!context.create()) return std::nullopt;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  context.doneCurrent();
  return renderer;
}

}  // namespace

bool is_software_gl_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                                "software rasterizer"};
  const std::string name = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view s) { return name.find(s) != std::string::npos; });
}

std::string choose_scene_backend() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) return "";
  const auto renderer = gl_renderer();
  if (renderer && !is_software_gl_renderer(*renderer)) return "";
  qputenv("QT_QUICK_BACKEND", "software");
  return renderer ? "OpenGL here is drawn by the processor (" + *renderer + "): the windows draw their pages without it"
                  : "no OpenGL context can be made here: the windows draw their pages without it";
}

}  // namespace qorvex::shell
