#include "shell/tray.h"

#include <QAction>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

namespace qorvex::shell {

QString tray_icon_for_scale(double scale) {
  struct Row {
    double scale;
    const char* path;
  };
  static constexpr Row kIcons[] = {{1.0, ":/qorvex/tray-16.png"},
                                   {1.25, ":/qorvex/tray-20.png"},
                                   {1.5, ":/qorvex/tray-24.png"},
                                   {2.0, ":/qorvex/tray-32.png"}};
  for (const auto& row : kIcons) {
    if (row.scale + 0.01 >= scale) return QString::fromLatin1(row.path);
  }
  return QString::fromLatin1(kIcons[3].path);
}

namespace {

// The icon from one of the program's PNG pictures. Told the format and not to guess, the
// reader decodes it with the toolkit's own PNG reader; left to guess, it loads every image
// plugin installed (JPEG, GIF, ICO, ...) to ask each whether it reads the picture, and they
// stay loaded for the life of the process.
QIcon png_icon(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

AppTray::AppTray(std::function<void()> on_left_click, std::function<void(const QString&)> on_menu)
    : on_left_click_(std::move(on_left_click)), on_menu_(std::move(on_menu)) {
  QScreen* screen = QGuiApplication::primaryScreen();
  double scale = screen ? screen->devicePixelRatio() : 1.0;
  icon_ = std::make_unique<QSystemTrayIcon>(png_icon(tray_icon_for_scale(scale)));
  icon_->setToolTip(QStringLiteral("Qorvex"));
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the left button's click (press and release).
    if (reason == QSystemTrayIcon::Trigger && on_left_click_) on_left_click_();
  });
  set_menu(build_start_menu());
  icon_->show();
}

AppTray::~AppTray() = default;

bool AppTray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QMenu* AppTray::build_start_menu() {
  auto* menu = new QMenu();
  auto add = [this, menu](const QString& id, const QString& label) {
    QAction* action = menu->addAction(label);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] {
      if (on_menu_) on_menu_(id);
    });
  };
  add(QStringLiteral("open"), QStringLiteral("Qorvex"));
  menu->addSeparator();
  add(QStringLiteral("quit"), QStringLiteral("Quit Qorvex"));
  return menu;
}

void AppTray::set_menu(QMenu* menu) {
  icon_->setContextMenu(menu);
  menu_.reset(menu);
}

void AppTray::set_tooltip(const QString& tooltip) { icon_->setToolTip(tooltip); }

}  // namespace qorvex::shell
