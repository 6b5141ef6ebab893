// The file dialogs answer their command when the person has chosen, without a loop of
// their own: the call returns while the dialog is open, and the rest of the program runs.
#include "shell/file_dialogs.h"
#include "support/test_app.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace qorvex::shell {
namespace {

// Widgets need a QApplication; a QGuiApplication would not do for these tests.
QApplication& app() { return qorvex::testing::test_app<QApplication>(); }

// The file dialogs on screen now.
QList<QFileDialog*> open_dialogs() {
  // topLevelWidgets also returns hidden widgets, so the visibility check keeps out a dialog that
  // has closed but still waits for its deferred deletion.
  QList<QFileDialog*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found << d;
  return found;
}

// The person presses the dialog's accept button (QFileDialog's own accept is protected).
void choose(QDialog* dialog) { dialog->accept(); }

// Each test gets its own scratch folder, grants and FileDialogs. A test asks through ask(), finds
// the dialog with the_dialog(), acts on it as the person would, and then reads the answer from its
// slot.
class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_TRUE(folder.isValid());
    // Built here and not as a plain member, so that it comes after app() and so that a test can
    // destroy it while a dialog is still open.
    dialogs = std::make_unique<FileDialogs>();
    dialogs->set_file_grants(&grants);
  }
  void TearDown() override {
    // The dialogs go first, while `grants` and `answers` still exist: destroying them answers an
    // open request, and that answer is written into `answers`. Deferred deletions are then carried
    // out by hand, because no event loop runs between tests.
    dialogs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Asks for a dialog; the answer lands in `answers[slot]`.
  void ask(const std::string& command, Json args, QWidget* parent = nullptr, int slot = 0) {
    // The answer may come long after this function has returned, so the callback holds `this` and
    // a copy of the slot number, and no reference to a local.
    dialogs->show(command, args, parent, [this, slot](CommandResult result) { answers[slot] = std::move(result); });
  }
  QFileDialog* the_dialog() {
    auto open = open_dialogs();
    // No dialog and several dialogs both give nullptr, so a non-null result also proves that
    // exactly one is on screen.
    return open.size() == 1 ? open.front() : nullptr;
  }
  std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
  void settle() {
    // Queued events run first, as they may post deletions. Those are sent explicitly, since
    // processEvents leaves out deferred deletions posted outside a running loop. The last pass
    // handles what the deletions themselves caused.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  QTemporaryDir folder;
  FileGrants grants;
  std::unique_ptr<FileDialogs> dialogs;
  // An empty slot means "not answered yet". A cancelled dialog does fill its slot, with a
  // successful result holding null. Two slots let a test keep two overlapping requests apart.
  std::optional<CommandResult> answers[2];
};

TEST_F(FileDialogsTest, TheCallReturnsWhileTheDialogIsOpenAndTheChoiceAnswersIt) {
  ask("save", Json{{"defaultPath", path("report.pdf")}, {"title", "Save report"},
                   {"filters", Json::array({Json{{"name", "PDF"}, {"extensions", {"pdf"}}}})}});
  ASSERT_FALSE(answers[0].has_value()) << "nothing is answered before the person chooses";
  QFileDialog* dialog = the_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Save report");
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  // The filter's name and extensions are joined into Qt's form: "PDF" with ["pdf"] becomes "PDF
  // (*.pdf)".
  EXPECT_EQ(dialog->nameFilters(), QStringList{"PDF (*.pdf)"});
  // The folder part of defaultPath decides where the dialog starts.
  EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.path().toStdString());
  EXPECT_TRUE(dialogs->is_open());

  // A name other than the suggested report.pdf, so the answer must come from the dialog's
  // selection and cannot be defaultPath handed back.
  dialog->selectFile(folder.filePath("chosen.pdf"));
  choose(dialog);
  // No events are run between accepting and this check, so the answer has to arrive within
  // accept() itself.
  ASSERT_TRUE(answers[0].has_value());
  ASSERT_TRUE(answers[0]->ok()) << answers[0]->error();
  EXPECT_EQ(answers[0]->value(), Json(path("chosen.pdf")));
  EXPECT_TRUE(grants.allows(path("chosen.pdf"), FileGrants::Access::Write));
  EXPECT_FALSE(dialogs->is_open());
  settle();
  EXPECT_TRUE(open_dialogs().isEmpty());
}

TEST_F(FileDialogsTest, EachKindOfDialogAnswersItsOwnShape) {
  // The files must exist, because QFileDialog does not accept a name that is not there in its
  // existing-file modes.
  for (const char* name : {"a.png", "b.png"}) QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
  // An empty `picked` stands for choosing the scratch folder itself. `readable` says whether the
  // choice lets a.png be read afterwards.
  struct Case {
    const char* what;
    Json args;
    QFileDialog::FileMode mode;
    QStringList picked;
    Json answer;
    bool readable;
  } cases[] = {
      {"one file", Json{{"defaultPath", path("")}}, QFileDialog::ExistingFile, {"a.png"}, Json(path("a.png")), true},
      {"several files", Json{{"multiple", true}}, QFileDialog::ExistingFiles, {"a.png", "b.png"},
       Json::array({path("a.png"), path("b.png")}), true},
      {"a folder", Json{{"directory", true}}, QFileDialog::Directory, {}, Json(folder.path().toStdString()), false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    answers[0].reset();
    // Fresh grants for each case: with shared ones, the read grant from "one file" would still be
    // there when the folder case expects none.
    FileGrants granted;
    dialogs->set_file_grants(&granted);
    ask("open", c.args);
    QFileDialog* dialog = the_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), c.mode);
    // Two of the cases give no defaultPath, so the dialog is pointed at the scratch folder before
    // bare names such as a.png are selected.
    dialog->setDirectory(folder.path());
    // Several names go in as one text with each name quoted: a.png and b.png become "a.png"
    // "b.png". A single name needs no quotes.
    if (c.picked.isEmpty()) dialog->selectFile(folder.path());
    else dialog->selectFile(c.picked.size() == 1 ? c.picked.front() : "\"" + c.picked.join("\" \"") + "\"");
    choose(dialog);
    ASSERT_TRUE(answers[0].has_value());
    ASSERT_TRUE(answers[0]->ok()) << answers[0]->error();
    EXPECT_EQ(answers[0]->value(), c.answer);
    EXPECT_EQ(granted.allows(path("a.png"), FileGrants::Access::Read), c.readable);
    EXPECT_FALSE(granted.allows(folder.path().toStdString(), FileGrants::Access::Read)) << "a folder is no file";
    // `granted` ends with this round while `dialogs` lives on, so its pointer is taken out first.
    dialogs->set_file_grants(nullptr);
    settle();
  }
}

// The question comes from the program, not from a loop inside the dialog: the call has long
// returned, and "no" goes back to the dialog.
TEST_F(FileDialogsTest, SavingOverAFileAsksFirst) {
  QFile(folder.filePath("old.pdf")).open(QIODevice::WriteOnly);
  ask("save", Json{{"defaultPath", path("old.pdf")}});
  QFileDialog* dialog = the_dialog();
  ASSERT_NE(dialog, nullptr);
  // "No" has to come first: it leaves the same dialog open for the second round, whereas "Yes"
  // ends the request.
  for (auto button : {QMessageBox::No, QMessageBox::Yes}) {
    dialog->selectFile(folder.filePath("old.pdf"));
    choose(dialog);
    EXPECT_FALSE(answers[0].has_value());
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr) << "the question is on screen";
    EXPECT_TRUE(box->text().startsWith("old.pdf already exists.")) << box->text().toStdString();
    box->button(button)->click();
    settle();
    if (button == QMessageBox::No) {
      EXPECT_FALSE(answers[0].has_value());
      EXPECT_TRUE(dialog->isVisible()) << "back to the dialog";
      // Being asked is not enough for a grant; write access comes only with the confirmed choice.
      EXPECT_FALSE(grants.allows(path("old.pdf"), FileGrants::Access::Write));
    }
  }
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->value(), Json(path("old.pdf")));
  EXPECT_TRUE(grants.allows(path("old.pdf"), FileGrants::Access::Write));
}

// A second request neither stacks a second dialog nor takes the first one's answer.
TEST_F(FileDialogsTest, ASecondRequestIsRefusedAndTheFirstStillAnswers) {
  ask("save", Json{{"defaultPath", path("first.png")}}, nullptr, 0);
  ask("open", Json::object(), nullptr, 1);
  // The refusal is there as soon as the call returns, with no events run.
  ASSERT_TRUE(answers[1].has_value());
  ASSERT_FALSE(answers[1]->ok());
  EXPECT_EQ(answers[1]->error(), "a file dialog is already open");
  EXPECT_FALSE(answers[0].has_value());
  QFileDialog* dialog = the_dialog();
  ASSERT_NE(dialog, nullptr) << "one dialog, not two";
  dialog->reject();
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->value(), Json(nullptr)) << "cancelled";
  settle();

  // The slot still holds the refusal. Only when emptied can it show that the new request is
  // waiting for the person.
  answers[1].reset();
  ask("open", Json::object(), nullptr, 1);
  EXPECT_FALSE(answers[1].has_value()) << "the next request opens its dialog";
  EXPECT_NE(the_dialog(), nullptr);
}

// The program ends, or the window the dialog belongs to goes away: the caller is answered
// as if the person had cancelled, and no dialog is left behind.
TEST_F(FileDialogsTest, ADialogThatCannotBeAnsweredAnymoreIsCancelled) {
  ask("save", Json::object());
  // cancel() answers before it returns; only the removal of the dialog is left to the event loop.
  dialogs->cancel();
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->value(), Json(nullptr));
  settle();
  EXPECT_TRUE(open_dialogs().isEmpty());

  answers[0].reset();
  auto window = std::make_unique<QWidget>();
  window->show();
  ask("save", Json::object(), window.get());
  ASSERT_NE(the_dialog(), nullptr);
  EXPECT_EQ(the_dialog()->windowModality(), Qt::WindowModal) << "only its own window waits for it";
  // Destroying the window takes the dialog with it, so neither accept nor reject is pressed, and
  // the request must still be answered.
  window.reset();
  settle();
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->value(), Json(nullptr));
  EXPECT_FALSE(dialogs->is_open());

  answers[0].reset();
  ask("save", Json::object());
  // Here the destructor has to answer the open request. TearDown resets the pointer again, which
  // does nothing on an empty one.
  dialogs.reset();
  ASSERT_TRUE(answers[0].has_value()) << "answered when the dialogs themselves go";
  EXPECT_EQ(answers[0]->value(), Json(nullptr));
}

}  // namespace
}  // namespace qorvex::shell
