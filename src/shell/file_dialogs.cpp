#include "shell/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>

#include <utility>

namespace qorvex::shell {
namespace {

std::string text_of(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Images (*.png *.jpg);;PDF (*.pdf)" from [{name, extensions: [..]}].
QString filter_text(const Json& args) {
  QStringList parts;
  auto filters = args.find("filters");
  if (filters == args.end() || !filters->is_array()) return {};
  for (const auto& f : *filters) {
    if (!f.is_object()) continue;
    QStringList patterns;
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext)
        if (e.is_string()) patterns << "*." + QString::fromStdString(e.get<std::string>());
    }
    parts << QString::fromStdString(text_of(f, "name")) + " (" + patterns.join(' ') + ")";
  }
  return parts.join(";;");
}

bool flag_of(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

QString dialog_start_path(const QString& given, const QString& home) {
  if (given.isEmpty()) return home;
  QFileInfo start(given);
  // A bare name would open in the program's working folder, which means nothing to a person.
  if (start.isRelative()) return QDir(home).filePath(given);
  if (start.isDir() || start.dir().exists()) return given;
  return QDir(home).filePath(start.fileName());
}

FileDialogs::FileDialogs() {
  // The loop has ended: nobody will choose any more, and the caller must not be left waiting.
  if (qApp) connect(qApp, &QCoreApplication::aboutToQuit, this, &FileDialogs::cancel);
}

FileDialogs::~FileDialogs() {
  QFileDialog* open = dialog_;
  cancel();
  if (open) {
    open->disconnect(this);
    delete open;
  }
}

void FileDialogs::show(const std::string& command, const Json& args, QWidget* parent, Answer answer) {
  if (is_open()) {
    // A second dialog would stack on the first, and one of the two answers would wait on
    // the other; the person finishes the open one first.
    if (dialog_) {
      dialog_->raise();
      dialog_->activateWindow();
    }
    answer(Error{"a file dialog is already open"});
    return;
  }
  const QString start = dialog_start_path(QString::fromStdString(text_of(args, "defaultPath")), QDir::homePath());
  auto* dialog = new QFileDialog(parent, QString::fromStdString(text_of(args, "title")), start, filter_text(args));
  if (command == "save") {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The dialog's own question would run a loop of its own; it is asked here instead.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
  } else if (flag_of(args, "directory")) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(flag_of(args, "multiple") ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  dialog_ = dialog;
  answer_ = std::move(answer);
  const unsigned serial = ++serial_;
  connect(dialog, &QFileDialog::finished, this, [this, dialog, serial](int result) {
    if (serial == serial_) chosen(*dialog, result == QDialog::Accepted);
  });
  // A dialog that goes with its window is answered once the window is gone, so the answer
  // never reaches a page in the middle of being torn down.
  connect(dialog, &QObject::destroyed, this, [this, serial] {
    QMetaObject::invokeMethod(
        this, [this, serial] { if (serial == serial_) finish(Json(nullptr)); }, Qt::QueuedConnection);
  });
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->open();
}

void FileDialogs::cancel() {
  if (dialog_) dialog_->reject();
  finish(Json(nullptr));
}

void FileDialogs::chosen(QFileDialog& dialog, bool accepted) {
  const QStringList paths = accepted ? dialog.selectedFiles() : QStringList();
  if (dialog.acceptMode() == QFileDialog::AcceptSave && !paths.isEmpty() && QFileInfo::exists(paths.front()))
    return confirm_replace(dialog, paths.front());
  settle(dialog, paths);
}

void FileDialogs::confirm_replace(QFileDialog& dialog, const QString& path) {
  // A child of the dialog, so it goes with it when the dialog is cancelled. The question is
  // Qt's own, in its own words, so Qt's translation for the person's language serves it.
  const QString question = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
  auto* box = new QMessageBox(QMessageBox::Warning, dialog.windowTitle(), question.arg(QFileInfo(path).fileName()),
                              QMessageBox::Yes | QMessageBox::No, &dialog);
  box->setDefaultButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(dialog.windowModality());
  QPointer<QFileDialog> asked(&dialog);
  connect(box, &QMessageBox::finished, this, [this, asked, path, serial = serial_](int button) {
    if (serial != serial_ || !asked) return;
    if (button == QMessageBox::Yes) settle(*asked, {path});
    else asked->open();  // back to the choice, as the person left it
  });
  box->open();
}

void FileDialogs::settle(QFileDialog& dialog, const QStringList& paths) {
  dialog_ = nullptr;
  dialog.deleteLater();
  if (paths.isEmpty() || paths.front().isEmpty()) return finish(Json(nullptr));
  if (dialog.acceptMode() == QFileDialog::AcceptSave) {
    grant(paths.front(), FileGrants::Access::Write);
    return finish(Json(paths.front().toStdString()));
  }
  if (dialog.fileMode() == QFileDialog::Directory) return finish(Json(paths.front().toStdString()));
  if (dialog.fileMode() == QFileDialog::ExistingFiles) {
    Json out = Json::array();
    for (const auto& path : paths) {
      grant(path, FileGrants::Access::Read);
      out.push_back(path.toStdString());
    }
    return finish(out);
  }
  grant(paths.front(), FileGrants::Access::Read);
  finish(Json(paths.front().toStdString()));
}

void FileDialogs::finish(CommandResult result) {
  if (!answer_) return;
  ++serial_;  // what the finished dialog still reports is no longer heard
  dialog_ = nullptr;
  Answer answer = std::exchange(answer_, nullptr);
  answer(std::move(result));
}

void FileDialogs::grant(const QString& path, FileGrants::Access access) {
  if (grants_ && !path.isEmpty()) grants_->grant(path.toStdString(), access);
}

}  // namespace qorvex::shell
