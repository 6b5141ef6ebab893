// The open and save dialogs of "dialog:open" and "dialog:save". A dialog never holds the
// event loop: it opens modal to the calling window, the device's lines, the timers and the
// pages go on meanwhile, and the command is answered when the person has chosen.
//
// One dialog at a time: a second request while one is open is refused with an error and
// the open dialog comes to the front. A dialog still open when the program ends, or whose
// window goes away, is answered as cancelled (null).
#pragma once

#include "base/result.h"
#include "core/files/file_grants.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QFileDialog;
class QWidget;

namespace qorvex::shell {

// Where a file dialog opens for the `defaultPath` it was given: the path itself when its
// folder exists; a bare file name, or one in a folder that does not exist, inside `home`;
// `home` when nothing was given. Never the program's working folder.
QString dialog_start_path(const QString& given, const QString& home);

class FileDialogs : public QObject {
  Q_OBJECT
 public:
  using Answer = std::function<void(CommandResult)>;

  FileDialogs();
  ~FileDialogs() override;

  // Opens the dialog of `command` ("save" or "open", with `args` as the page gave them)
  // over `parent` (none: a window of its own) and returns at once. `answer` is called once:
  // with the chosen path (a list for several files) or null when the person cancelled, or,
  // from inside this call, with the refusal of a second dialog.
  void show(const std::string& command, const Json& args, QWidget* parent, Answer answer);
  // Closes an open dialog as cancelled.
  void cancel();
  // A dialog waits for the person (or for its question about replacing a file).
  bool is_open() const { return static_cast<bool>(answer_); }

  // Files picked in the dialogs become readable or writable for the file commands;
  // without grants the dialogs grant nothing.
  void set_file_grants(FileGrants* grants) { grants_ = grants; }

 private:
  void chosen(QFileDialog& dialog, bool accepted);
  // A save over an existing file asks first; "no" goes back to the dialog.
  void confirm_replace(QFileDialog& dialog, const QString& path);
  void settle(QFileDialog& dialog, const QStringList& paths);
  void finish(CommandResult result);
  void grant(const QString& path, FileGrants::Access access);

  FileGrants* grants_ = nullptr;
  QPointer<QFileDialog> dialog_;
  Answer answer_;        // set while a dialog is open
  unsigned serial_ = 0;  // names the open dialog; what an earlier one reports is ignored
};

}  // namespace qorvex::shell
