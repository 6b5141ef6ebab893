#include "shell/tray_commands.h"

#include "shell/shell_state.h"
#include "shell/tray.h"

#include <QKeySequence>
#include <QMenu>

#include <memory>

namespace qorvex::shell {
namespace {

struct TrayEntry {
  std::string id;
  std::string label;
  bool enabled = true;
  bool separator = false;
  std::optional<std::string> accelerator;
};

Result<std::vector<TrayEntry>> decode_entries(const ArgReader& args) {
  auto list = args.value("entries");
  if (!list) return list.error_value();
  if (!list->is_array()) return args.invalid("entries", "invalid type: " + describe_json(*list) + ", expected a sequence");
  std::vector<TrayEntry> entries;
  for (const auto& item : *list) {
    if (!item.is_object())
      return args.invalid("entries", "invalid type: " + describe_json(item) + ", expected struct TrayEntry");
    RecordReader fields(args, "entries", item);
    TrayEntry entry;
    auto id = fields.text("id");
    if (!id) return id.error_value();
    entry.id = *id;
    if (auto label = fields.optional_text("label"); !label) return label.error_value();
    else entry.label = label->value_or("");
    auto enabled = fields.boolean_or("enabled", true);
    if (!enabled) return enabled.error_value();
    entry.enabled = *enabled;
    auto separator = fields.boolean_or("separator", false);
    if (!separator) return separator.error_value();
    entry.separator = *separator;
    auto accelerator = fields.optional_text("accelerator");
    if (!accelerator) return accelerator.error_value();
    entry.accelerator = *accelerator;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void register_tray_commands(Dispatcher& d, ShellState& state, AppTray* tray,
                            std::function<void(const QString&)> on_menu) {
  d.add({"tray_set_menu", RunOn::Main, [&state, tray, on_menu](const ArgReader& a, const CallContext&) -> CommandResult {
           auto entries = decode_entries(a);
           if (!entries) return entries.error_value();
           auto tooltip = a.text("tooltip");
           if (!tooltip) return tooltip.error_value();

           auto menu = std::make_unique<QMenu>();
           std::map<std::string, QPointer<QAction>> items;
           for (const auto& entry : *entries) {
             if (entry.separator) {
               menu->addSeparator();
               continue;
             }
             QAction* action = menu->addAction(QString::fromStdString(entry.label));
             action->setEnabled(entry.enabled);
             if (entry.accelerator) {
               // An accelerator that does not parse is dropped; the item stays.
               QKeySequence keys = QKeySequence::fromString(QString::fromStdString(*entry.accelerator));
               if (!keys.isEmpty() && keys[0].key() != Qt::Key_unknown) action->setShortcut(keys);
             }
             QString id = QString::fromStdString(entry.id);
             QObject::connect(action, &QAction::triggered, action, [on_menu, id] { on_menu(id); });
             items[entry.id] = action;
           }
           if (tray) {
             tray->set_menu(menu.release());
             tray->set_tooltip(QString::fromStdString(*tooltip));
           }
           std::lock_guard lock(state.tray_items_mutex);
           state.tray_items = std::move(items);
           return Json(nullptr);
         }});
  d.add({"tray_update_item", RunOn::Main, [&state](const ArgReader& a, const CallContext&) -> CommandResult {
           auto id = a.text("id");
           if (!id) return id.error_value();
           auto label = a.optional_text("label");
           if (!label) return label.error_value();
           auto enabled = a.optional_boolean("enabled");
           if (!enabled) return enabled.error_value();
           std::lock_guard lock(state.tray_items_mutex);
           auto it = state.tray_items.find(*id);
           if (it == state.tray_items.end() || it->second.isNull()) return Json(nullptr);
           if (*label) it->second->setText(QString::fromStdString(**label));
           if (*enabled) it->second->setEnabled(**enabled);
           return Json(nullptr);
         }});
  d.add({"tray_set_tooltip", RunOn::Main, [tray](const ArgReader& a, const CallContext&) -> CommandResult {
           auto tooltip = a.text("tooltip");
           if (!tooltip) return tooltip.error_value();
           if (tray) tray->set_tooltip(QString::fromStdString(*tooltip));
           return Json(nullptr);
         }});
}

}  // namespace qorvex::shell
