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

std::optional<std::string> renderer_of(QOpenGLContext& context) {
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  context.doneCurrent();
  return renderer;
}

// The OpenGL renderer, asked of the context the toolkit shares with the web engine when it
// has made one already (the engine is not running yet, so nothing else has it current), or
// of a context of our own; nullopt where none can be made current.
std::optional<std::string> gl_renderer() {
  if (QOpenGLContext* shared = QOpenGLContext::globalShareContext(); shared && shared->isValid())
    return renderer_of(*shared);
  QOpenGLContext context;
  if (!context.create()) return std::nullopt;
  return renderer_of(context);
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
