#include "shell/scene_backend.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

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

#if QT_CONFIG(xcb_glx_plugin) && QT_CONFIG(xcb)
// From the GLX headers, which the toolkit's own headers cannot be compiled beside.
constexpr int kGlxScreen = 0x800C;
constexpr int kGlxRendererDeviceIdMesa = 0x8184;
using GlxQueryContext = int (*)(Display*, GLXContext, int, int*);
using GlxQueryExtensionsString = const char* (*)(Display*, int);
using GlxQueryRendererStringMesa = const char* (*)(Display*, int, int, int);

// The renderer of the context's screen as Mesa's GLX names it without a context made current
// (GLX_MESA_query_renderer): the same name the context gives, from the same driver, without
// the rasteriser's set-up for a context that draws nothing (about 2 ms of the start).
// nullopt where the context is not GLX or the library does not answer this way.
std::optional<std::string> glx_screen_renderer(QOpenGLContext& context) {
  auto* glx = context.nativeInterface<QNativeInterface::QGLXContext>();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!glx || !display) return std::nullopt;
  const auto query_context = reinterpret_cast<GlxQueryContext>(context.getProcAddress("glXQueryContext"));
  const auto extensions_of = reinterpret_cast<GlxQueryExtensionsString>(context.getProcAddress("glXQueryExtensionsString"));
  if (!query_context || !extensions_of) return std::nullopt;
  int screen = 0;
  if (query_context(display, glx->nativeContext(), kGlxScreen, &screen) != 0) return std::nullopt;
  const char* extensions = extensions_of(display, screen);
  if (!extensions || !lists_extension(extensions, "GLX_MESA_query_renderer")) return std::nullopt;
  const auto renderer_string =
      reinterpret_cast<GlxQueryRendererStringMesa>(context.getProcAddress("glXQueryRendererStringMESA"));
  const char* name = renderer_string ? renderer_string(display, screen, 0, kGlxRendererDeviceIdMesa) : nullptr;
  if (!name) return std::nullopt;
  return std::string(name);
}
#else
std::optional<std::string> glx_screen_renderer(QOpenGLContext&) { return std::nullopt; }
#endif

// The OpenGL renderer, asked of the context the toolkit shares with the web engine when it
// has made one already (the engine is not running yet, so nothing else has it current), or
// of a context of our own; nullopt where none can be made current.
std::optional<std::string> gl_renderer() {
  if (QOpenGLContext* shared = QOpenGLContext::globalShareContext(); shared && shared->isValid()) {
    if (auto named = glx_screen_renderer(*shared)) return named;
    return renderer_of(*shared);
  }
  QOpenGLContext context;
  if (!context.create()) return std::nullopt;
  return renderer_of(context);
}

}  // namespace

bool lists_extension(std::string_view extensions, std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t at = extensions.find(name); at != std::string_view::npos; at = extensions.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || extensions[at - 1] == ' ') && (end == extensions.size() || extensions[end] == ' ')) return true;
  }
  return false;
}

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
