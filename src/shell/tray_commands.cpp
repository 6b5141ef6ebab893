/*
 * Registers three commands with the dispatcher through which the page drives the tray icon. A menu
 * request is first decoded into a list of entries, then built into a fresh menu that replaces the
 * tray's current one, while its actions are recorded by id in the shared state. Later item updates
 * find their action through that record, so they reach only items of the menu installed last. All
 * three run on the main thread, as Qt's widgets require, and answer with a JSON null on success,
 * also when there is no tray.
 */
#include "shell/tray_commands.h"

#include "shell/shell_state.h"
#include "shell/tray.h"
#include "core/dispatch/with_args.h"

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

// Stops at the first bad entry and returns its error, so a caller gets a whole list or none. An
// empty array is valid and gives an empty menu.
Result<std::vector<TrayEntry>> decode_entries(const ArgReader& args) {
  auto list = args.value("entries");
  if (!list) return list.error_value();
  if (!list->is_array()) return args.invalid("entries", "invalid type: " + describe_json(*list) + ", expected a sequence");
  std::vector<TrayEntry> entries;
  for (const auto& item : *list) {
    if (!item.is_object())
      return args.invalid("entries", "invalid type: " + describe_json(item) + ", expected struct TrayEntry");
    RecordReader fields(args, "entries", item);
    auto entry = with_args(
        [](std::string id, std::optional<std::string> label, bool enabled, bool separator,
           std::optional<std::string> accelerator) -> Result<TrayEntry> {
          // A missing label becomes an empty text; an entry with only an id is enabled and not a
          // separator.
          return TrayEntry{std::move(id), label.value_or(""), enabled, separator, std::move(accelerator)};
        },
        fields.text("id"), fields.optional_text("label"), fields.boolean_or("enabled", true),
        fields.boolean_or("separator", false), fields.optional_text("accelerator"));
    if (!entry) return entry.error_value();
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

}  // namespace

// The handlers keep a reference to `state` and the bare `tray` pointer, so both must outlive them;
// `tray` may be null.
void register_tray_commands(Dispatcher& d, ShellState& state, AppTray* tray,
                            std::function<void(const QString&)> on_menu) {
  d.add({"tray_set_menu", RunOn::Main, [&state, tray, on_menu](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&state, tray, &on_menu](const std::vector<TrayEntry>& entries,
                                        const std::string& tooltip) -> CommandResult {
                 auto menu = std::make_unique<QMenu>();
                 std::map<std::string, QPointer<QAction>> items;
                 for (const auto& entry : entries) {
                   // The other fields of a separator are ignored, and it gets no place in `items`.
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
                   // The action holds its own copies of the callback and the id, since it outlives
                   // this call.
                   QObject::connect(action, &QAction::triggered, action, [on_menu, id] { on_menu(id); });
                   // With a repeated id both items stay in the menu and report that id, but
                   // updates reach only the later one.
                   items[entry.id] = action;
                 }
                 if (tray) {
                   // The tray deletes its former menu here, which nulls the old pointers in
                   // `state.tray_items`. Without a tray the new menu dies on return, and the
                   // pointers stored below become null.
                   tray->set_menu(menu.release());
                   tray->set_tooltip(QString::fromStdString(tooltip));
                 }
                 std::lock_guard lock(state.tray_items_mutex);
                 state.tray_items = std::move(items);
                 return Json(nullptr);
               },
               decode_entries(a), a.text("tooltip"));
         }});
  d.add({"tray_update_item", RunOn::Main, [&state](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&state](const std::string& id, const std::optional<std::string>& label,
                        std::optional<bool> enabled) -> CommandResult {
                 std::lock_guard lock(state.tray_items_mutex);
                 auto it = state.tray_items.find(id);
                 // An unknown id or a deleted action is no error.
                 if (it == state.tray_items.end() || it->second.isNull()) return Json(nullptr);
                 // Fields left out stay as they are: an id with only enabled=false greys the item
                 // and keeps its text.
                 if (label) it->second->setText(QString::fromStdString(*label));
                 if (enabled) it->second->setEnabled(*enabled);
                 return Json(nullptr);
               },
               a.text("id"), a.optional_text("label"), a.optional_boolean("enabled"));
         }});
  d.add({"tray_set_tooltip", RunOn::Main, [tray](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [tray](const std::string& tooltip) -> CommandResult {
                 if (tray) tray->set_tooltip(QString::fromStdString(tooltip));
                 return Json(nullptr);
               },
               a.text("tooltip"));
         }});
}

}  // namespace qorvex::shell
