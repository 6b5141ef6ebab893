#include "shell/startup.h"

#include "build_config.h"
#include "core/dispatch/dispatcher.h"
#include "core/context/app_context.h"
#include "core/assets/embedded_assets.h"
#include "core/context/stack_thread.h"
#include "core/diag/diagnostics_log.h"
#include "core/diag/diagnostics_logger.h"
#include "core/http/http_client.h"
#include "base/log.h"
#include "core/osinfo/os_info.h"
#include "core/folders/data_folders.h"
#include "platform/autostart.h"
#include "platform/process_memory.h"
#include "platform/single_instance.h"
#include "shell/lifecycle.h"
#include "shell/main_thread_trace.h"
#include "shell/main_window.h"
#include "shell/memory_release.h"
#include "shell/notifications.h"
#include "shell/qt_translations.h"
#include "shell/quick_note.h"
#include "shell/scene_backend.h"
#include "shell/self_test_mode.h"
#include "shell/tray_commands.h"
#include "shell/window_commands.h"
#include "shell/window_material.h"
#include "services/core_services.h"
#include "services/desktop_platform.h"
#include "core/serial/serial_manager.h"
#include "shell/app_icon.h"
#include "shell/app_page.h"
#include "shell/asset_scheme.h"
#include "shell/desktop_commands.h"
#include "shell/event_hub.h"
#include "shell/framework_commands.h"
#include "shell/ipc_scheme.h"
#include "shell/guard/desktop_guard.h"
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/web_window.h"
#include "shell/window_state.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEnginePage>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

static void init_shell_resources() { Q_INIT_RESOURCE(shell); }

namespace qorvex::shell {
namespace {

constexpr int kFallbackShowMs = 6000;
constexpr std::string_view kSelfTestPrefix = "--self-test=";
// The most of the language document read before the main window's page starts.
constexpr std::size_t kLanguagePeekBytes = 256;
// The most of the setup document read then: it is a few hundred bytes.
constexpr std::size_t kSetupPeekBytes = 16 * 1024;

// A call of this many bytes, asked or answered, is followed by the release of free memory,
// this long after the last of a burst of them.
constexpr std::size_t kLargeCall = std::size_t{1} << 20;
constexpr std::chrono::milliseconds kReleaseAfter{2000};

// The web engine takes its switches for the whole process from the environment, before
// the application object exists.
void add_engine_switches(const std::string& switches) {
  std::string flags;
  if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = existing;
  if (!flags.empty()) flags += ' ';
  flags += switches;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

std::optional<AppContext> build_context() {
  std::optional<Result<AppContext>> built;
  auto started = run_on_thread_with_stack(kContextThreadStack, [&built] {
    built.emplace(build_app_context(embedded_assets()));
  });
  if (!started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", started.error().c_str());
    return std::nullopt;
  }
  if (!built || !built->ok()) {
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                 built ? built->error().c_str() : "no result");
    return std::nullopt;
  }
  return std::move(*built).value();
}

std::filesystem::path program_path(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::absolute(argv0) : self;
}

bool has_arg(const std::vector<std::string>& args, const std::string& wanted) {
  for (const auto& arg : args)
    if (arg == wanted) return true;
  return false;
}

// What the quit flow does to the program's parts.
class ProgramQuitHooks final : public QuitHooks {
 public:
  ProgramQuitHooks(SerialManager& serial, HttpClient& http, std::unique_ptr<SingleInstance>& instance,
                   std::unique_ptr<WindowStateKeeper>& window_state)
      : serial_(serial), http_(http), instance_(instance), window_state_(window_state) {}

  // The port is released without waiting for an exchange in flight for long: the quit must
  // not hang on a device that is busy (the watchdog tries once more before it exits).
  void release_device_port() override {
    if (serial_.status_snapshot().connected)
      log_record(LogLevel::Info, "qorvex_lib::shell", "releasing the device port before exit");
    if (!serial_.try_disconnect_port(std::chrono::milliseconds(250)))
      log_record(LogLevel::Info, "qorvex_lib::shell", "the device port is busy; it closes when the program ends");
  }
  void stop_transfers() override { serial_.stop_transfers(); }
  void abort_http_work() override { http_.stop(); }
  void stop_second_starts() override {
    if (instance_) instance_->stop_listening();
  }
  void before_exit() override {
    if (window_state_) window_state_->save_now();
  }

 private:
  SerialManager& serial_;
  HttpClient& http_;
  std::unique_ptr<SingleInstance>& instance_;
  std::unique_ptr<WindowStateKeeper>& window_state_;
};

}  // namespace

int run(int argc, char** argv) {
  // Before any thread starts, and before the web engine starts its processes: they take their
  // allocator settings (large blocks given back, two pools) from the environment set here.
  return_large_blocks_to_system();
  std::vector<std::string> args(argv, argv + argc);
  // The first argument that begins with the prefix (the program path included) selects
  // self-test mode; the rest of it, possibly empty, is the report path.
  for (const auto& arg : args) {
    if (arg.rfind(kSelfTestPrefix, 0) == 0) return run_self_test_mode(arg.substr(kSelfTestPrefix.size()), argc, argv);
  }

  // One instance per user: wait for one that is still starting or exiting, then either
  // become the instance or hand the arguments to the running one. Without a safe place for
  // the lock and socket this start runs on its own: it hands nothing to anyone. A running
  // instance that cannot be trusted with the arguments gets none, and this start ends.
  std::unique_ptr<SingleInstance> instance;
  auto paths = instance_paths(build::kIdentifier);
  if (paths) {
    await_previous_instance(*paths);
    instance = std::make_unique<SingleInstance>(*paths);
    auto role = instance->acquire();
    if (role && *role == SingleInstance::Role::Secondary) {
      char cwd[4096] = {0};
      SecondStart start{args, getcwd(cwd, sizeof cwd) ? cwd : ""};
      if (auto sent = send_to_running_instance(*paths, start); !sent) {
        std::fprintf(stderr, "Qorvex is already running but did not take this start: %s\n", sent.error().c_str());
        return 1;
      }
      return 0;
    }
    if (!role) {
      std::fprintf(stderr, "running without the single-instance guard: %s\n", role.error().c_str());
      instance.reset();
    }
  } else {
    std::fprintf(stderr, "running without the single-instance guard: %s\n", paths.error().c_str());
  }
  const bool background = has_arg(args, "--background");

  init_shell_resources();
  auto context = build_context();
  if (!context) return 101;
  AppContext& ctx = *context;
  const WindowDefinition& main_def = ctx.settings.windows.front();

  add_engine_switches(main_def.browser_arguments.value_or(""));
  // The start reads megabytes of documents and leaves tens of megabytes of garbage behind.
  // Tuned for speed, the script engine collects it only once the page allocates again, so an
  // idle window kept it for good; tuned for size, it collects it by itself within seconds of
  // quiet, a step at a time, and keeps its heap near what the page holds. It still waits some
  // seconds of quiet first, so the page may ask for a collection itself under this name
  // (web/core/garbage.ts) once a burst of its work is over and the heap is small. The heap's
  // size the page reads is otherwise rounded and kept for twenty minutes from its first read,
  // so the page would judge every later collection by the heap of the first.
  // On a machine with memory to spare the script engine copies its built-in code (1.4 MiB)
  // next to the code it compiles, so that this code reaches it with short calls: in a page
  // process that runs mostly uncompiled script the copy is written memory that buys nothing,
  // and the built-ins are called where they lie in the engine's library instead.
  add_engine_switches("--js-flags=\"--optimize-for-size --no-short-builtin-calls --expose-gc-as=qorvexCollectGarbage\" --enable-precise-memory-info");
  register_app_scheme();
  register_ipc_scheme();

  TracedApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(ctx.settings.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(ctx.settings.version));
  QGuiApplication::setDesktopFileName(QString::fromStdString(ctx.settings.identifier));
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string scene_backend = choose_scene_backend();

  // Managed state, alive for the whole process. The services and the translations are made
  // once the page load has started, but declared before the worker pools, which may still
  // use the services (and so tell the translations of a write) while they wind down.
  std::unique_ptr<CoreServices> core;
  std::optional<QtTranslations> qt_translations;
  ShellState state;
  state.background = background;

  std::optional<LaunchAtLogon> logon;
  if (auto dir = LaunchAtLogon::default_dir())
    logon.emplace(*dir, ctx.settings.identifier, ctx.settings.product_name, program_path(argv[0]),
                  std::vector<std::string>{"--background"});

  EventHub events;
  DesktopGuard guard;  // outlives the pool that runs its commands
  // A year of tasks passes through here in a few large calls (the start's loads, a whole
  // document saved, an export); what they leave free is given back once a burst is over.
  MemoryRelease release(kReleaseAfter, [] { give_back_free_memory(); });
  TaskPool pool(8);
  TaskPool http_pool(8);
  Dispatcher dispatcher(pool, http_pool);
  dispatcher.after_large_calls(kLargeCall, [&release] { release.soon(); });

  // Large answers the pages have not read yet; a page reads its answer as soon as the reply
  // reaches it, so the minute is for a page thread held up by other work.
  AnswerTickets answer_tickets(system_random_u64, std::chrono::minutes(1), kAppOrigin);
  // The engine keeps nothing on disk: the front end's data lives in the program's stores.
  auto profile = std::make_unique<QWebEngineProfile>();
  profile->installUrlSchemeHandler(kAppScheme, new AssetSchemeHandler(*ctx.assets, ctx.settings.security, profile.get()));
  profile->installUrlSchemeHandler(kIpcScheme, new IpcSchemeHandler(answer_tickets, profile.get()));

  QApplication::setWindowIcon(app_icon());

  auto shortcuts = make_global_shortcuts();
  DesktopCommands desktop(logon ? &*logon : nullptr, shortcuts.get(), events);
  FrameworkCommands framework(ctx.permissions, events, desktop);
  ShellServices services{dispatcher, ctx.permissions, events, framework, &answer_tickets};

  // The page load starts as soon as its window exists: the engine starts the page's process
  // on threads of its own while the rest of the set-up runs here, and the page's first
  // request waits for the event loop. The page reaches no command and no event before the
  // event loop runs, and by then every command is registered.
  // The stored language goes with it, so that the page asks for its texts beside its first
  // scripts instead of after it has read the settings. The document is a few bytes: one far
  // longer names no language, and is not read whole before the page can start. So does whether
  // the home is new, so that the page asks for its setup's first screen beside its first scripts.
  auto main_window = std::make_unique<WebWindow>(
      main_def, profile.get(), services, stored_language(peek_stored_document(kLanguageDocument, kLanguagePeekBytes)),
      is_new_home(peek_stored_document(kSetupDocument, kSetupPeekBytes)));
  // An OTA session belongs to the main page: when that page reloads, its session is over,
  // so a front end that was cut off cannot keep the device locked until the next start.
  QObject::connect(main_window->page(), &QWebEnginePage::loadStarted, main_window.get(), [&core, loads = 0]() mutable {
    if (++loads > 1 && core && core->serial().ota_active()) {
      core->serial().end_ota_session();
      log_record(LogLevel::Info, "qorvex_lib::serial", "the main page reloaded: its OTA session ended");
    }
  });
  main_window->load_page();
  trace_mark("page load started");

  auto made = CoreServices::create();
  if (!made) {
    std::fprintf(stderr, "failed to build Qorvex: %s\n", made.error().c_str());
    return 101;
  }
  core = std::move(made).value();
  CoreServices& services_core = *core;
  qt_translations.emplace(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  qt_translations->follow(services_core.store());
  DataFolders& folders = services_core.folders();
  DiagnosticsLog& log = services_core.log();
  services_core.register_commands(dispatcher, events);
  register_guard_commands(dispatcher, guard.services());
  desktop.set_file_grants(&services_core.file_grants());

  std::unique_ptr<WindowStateKeeper> window_state;
  if (auto dir = folders.ensure_app_data_dir()) {
    desktop.set_app_data_dir(*dir);
    window_state = std::make_unique<WindowStateKeeper>(*dir / ".window-state.json", std::set<std::string>{"quicknote"});
    if (window_state->track(*main_window, "main")) main_window->setWindowState(Qt::WindowMaximized);
  }
  const std::uint32_t build_number = collect_os_info(folders.files()).build;

  SerialManager& serial = services_core.serial();
  // The page draws off screen, so that showing the window when it reports ready costs
  // little; a background start keeps its page hidden, as it may stay so for long.
  if (!background) main_window->prepare_off_screen();

  std::unique_ptr<QuickNote> quick_note;
  ProgramQuitHooks quit_hooks(serial, services_core.http(), instance, window_state);
  LifecycleHooks hooks;
  hooks.open_quick_note = [&quick_note] { return quick_note->open(); };
  hooks.has_tray_host = &AppTray::available;
  // The start leaves the program's allocator holding what its set-up freed (half a megabyte
  // on a small home), whether or not one of its calls was large.
  hooks.after_start = [&release] { release.soon(); };
  ShellLifecycle lifecycle(state, events, *main_window, quit_hooks, hooks);
  auto close_handler = [&lifecycle](WebWindow& window) { return lifecycle.on_close_requested(window); };
  main_window->set_close_handler(close_handler);
  quick_note = std::make_unique<QuickNote>(profile.get(), services, close_handler, build_number);
  lifecycle.register_commands(dispatcher);
  Notifications notifications(QDBusConnection::sessionBus(), folders, events, [&lifecycle] { lifecycle.show_main(); });
  notifications.register_commands(dispatcher);

  register_window_commands(dispatcher, main_window, quick_note, build_number);

  if (instance) {
    auto listening = instance->listen([&lifecycle](SecondStart start) {
      QMetaObject::invokeMethod(&lifecycle, [&lifecycle, args = std::move(start.args)] { lifecycle.on_second_instance(args); },
                                Qt::QueuedConnection);
    });
    if (!listening) log_record(LogLevel::Warn, "qorvex_lib", "second starts cannot reach this instance: " + listening.error());
  }

  // Set-up: the log file and its start line, the tray, the material, the fallback show.
  open_diagnostics_log(folders, log);
  install_diagnostics_logger();
  log_record(LogLevel::Info, "qorvex_lib",
             std::string("Qorvex ") + build::kVersion + " started (background: " + (background ? "true" : "false") + ")");
  for (const auto& warning : ctx.warnings) log_record(LogLevel::Warn, "qorvex_lib::image", warning);
  if (!scene_backend.empty()) log_record(LogLevel::Info, "qorvex_lib::shell", scene_backend);

  auto on_tray_menu = [&](const QString& id) {
    if (id == "quit") {
      lifecycle.request_quit();
      return;
    }
    if (id == "open") lifecycle.show_main();
    if (id == "quicknote") quick_note->open();
    events.emit_event("tray://action", Json(id.toStdString()), "main");
  };
  AppTray tray([&lifecycle] { lifecycle.show_main(); }, on_tray_menu);
  if (!AppTray::available())
    log_record(LogLevel::Info, "qorvex_lib::shell", "this desktop has no tray host; the tray icon is not shown");
  register_tray_commands(dispatcher, state, &tray, on_tray_menu);
  // Every command the front end knows is answered by its module; a build that misses one
  // does not start, instead of answering "not found" where the page relies on it.
  if (auto missing = dispatcher.missing(); !missing.empty()) {
    std::string names;
    for (auto name : missing) names += (names.empty() ? "" : ", ") + std::string(name);
    std::fprintf(stderr, "failed to build Qorvex: no module answers %s\n", names.c_str());
    return 101;
  }

  apply_window_material(*main_window, true, build_number);

  // Shows the window even if the front end never reports ready. A window its frame already
  // showed is left as the person has it (perhaps minimised) while the start goes on.
  QTimer::singleShot(kFallbackShowMs, main_window.get(), [&state, &lifecycle] {
    if (!state.ready.load() && !state.background && !state.start_shown.load()) lifecycle.show_main();
  });

  trace_mark("event loop");
  int code = QApplication::exec();
  if (instance) instance->stop_listening();
  quick_note.reset();
  main_window.reset();
  profile.reset();
  return code;
}

}  // namespace qorvex::shell
