// The tray icon "qorvex" with its menu. Releasing the left button on the icon shows the
// main window; the menu opens on the right button. Menu choices go to `on_menu`.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace qorvex::shell {

inline constexpr char kTrayId[] = "qorvex";

// The built-in icon for a screen scale factor: the first of 1.0, 1.25, 1.5 and 2.0 that is at
// least the scale (within 0.01), the largest above that.
QString tray_icon_for_scale(double scale);

class AppTray : public QObject {
  Q_OBJECT
 public:
  AppTray(std::function<void()> on_left_click, std::function<void(const QString& id)> on_menu);
  ~AppTray() override;

  // Whether the desktop has a tray host; without one the icon is simply not shown.
  static bool available();

  QSystemTrayIcon* icon() const { return icon_.get(); }
  // Installs `menu` (the tray owns it from then on).
  void set_menu(QMenu* menu);
  void set_tooltip(const QString& tooltip);
  // The start menu: "open" (the product name), a separator, "quit".
  QMenu* build_start_menu();

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
  std::function<void()> on_left_click_;
  std::function<void(const QString&)> on_menu_;
};

}  // namespace qorvex::shell
