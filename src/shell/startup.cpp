#include "shell/startup.h"

#include "build_config.h"
#include "core/commands/dispatcher.h"
#include "core/context/app_context.h"
#include "core/context/embedded_assets.h"
#include "core/context/stack_thread.h"
#include "core/diag/log.h"
#include "shell/app_commands.h"
#include "shell/asset_scheme.h"
#include "shell/event_hub.h"
#include "shell/framework_commands.h"
#include "shell/shell_state.h"
#include "shell/web_window.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

static void init_shell_resources() { Q_INIT_RESOURCE(shell); }

namespace qorvex::shell {
namespace {

constexpr int kFallbackShowMs = 6000;

Result<RgbaImage> load_app_icon() {
  QFile file(QStringLiteral(":/qorvex/app-icon.png"));
  if (!file.open(QIODevice::ReadOnly)) return Error{"the embedded icon is missing"};
  QImage image = QImage::fromData(file.readAll(), "PNG");
  if (image.isNull()) return Error{"the embedded icon is not a readable PNG image"};
  image = image.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage out;
  out.width = std::uint32_t(image.width());
  out.height = std::uint32_t(image.height());
  out.rgba.resize(std::size_t(out.width) * out.height * 4);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(out.rgba.data() + std::size_t(y) * out.width * 4, image.constScanLine(y), out.width * 4);
  }
  return out;
}

// The web engine takes its switches for the whole process from the environment, before
// the application object exists.
void add_engine_switches(const std::string& switches) {
  std::string flags;
  if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
  if (!flags.empty()) flags += ' ';
  flags += switches;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

std::optional<AppContext> build_context_or_exit() {
  std::optional<Result<AppContext>> built;
  auto started = run_on_thread_with_stack(kContextThreadStack, [&built] {
    built.emplace(build_app_context(embedded_assets(), load_app_icon));
  });
  if (!started || !built || !built->ok()) {
    std::string why = !started ? started.error() : (built ? built->error() : "no result");
    std::fprintf(stderr, "error while building the application context: %s\n", why.c_str());
    return std::nullopt;
  }
  return std::move(*built).value();
}

}  // namespace

int run(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  for (const auto& arg : args) {
    // Self-test mode is not part of this build yet: it writes no report and says so.
    if (arg.rfind("--self-test=", 0) == 0) {
      std::fprintf(stderr, "self-test mode is not available in this build\n");
      return 2;
    }
  }
  bool background = false;
  for (const auto& arg : args) background = background || arg == "--background";

  init_shell_resources();
  auto context = build_context_or_exit();
  if (!context) return 101;
  AppContext& ctx = *context;
  const WindowDefinition& main_def = ctx.settings.windows.front();

  add_engine_switches(main_def.browser_arguments.value_or(""));
  register_app_scheme();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(ctx.settings.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(ctx.settings.version));
  QGuiApplication::setDesktopFileName(QString::fromStdString(ctx.settings.identifier));
  if (ctx.default_window_icon) {
    const RgbaImage& icon = *ctx.default_window_icon;
    QImage image(icon.rgba.data(), int(icon.width), int(icon.height), int(icon.width * 4), QImage::Format_RGBA8888);
    QApplication::setWindowIcon(QPixmap::fromImage(image.copy()));
  }
  for (const auto& warning : ctx.warnings) log_record(LogLevel::Warn, "qorvex_lib::image", warning);

  // The engine keeps nothing on disk: the front end's data lives in the program's stores.
  auto profile = std::make_unique<QWebEngineProfile>();
  profile->installUrlSchemeHandler(kAppScheme, new AssetSchemeHandler(*ctx.assets, ctx.settings.security, profile.get()));

  TaskPool pool(8);
  Dispatcher dispatcher(pool);
  for (auto name : kCommandNames) dispatcher.add(unavailable_command(name, RunOn::Task));
  EventHub events;
  FrameworkCommands framework(ctx.permissions, events);
  ShellServices services{dispatcher, ctx.permissions, events, framework};
  ShellState state;
  state.background = background;

  auto main_window = std::make_unique<WebWindow>(main_def, profile.get(), services);
  main_window->set_close_handler([](WebWindow&) {
    QApplication::quit();
    return true;
  });
  register_app_commands(dispatcher, state, *main_window);

  // Shows the window even if the front end never reports ready.
  QTimer::singleShot(kFallbackShowMs, main_window.get(), [&state, &main_window] {
    if (!state.ready.load() && !state.background) show_main_window(*main_window);
  });

  int code = QApplication::exec();
  main_window.reset();
  profile.reset();
  return code;
}

}  // namespace qorvex::shell
