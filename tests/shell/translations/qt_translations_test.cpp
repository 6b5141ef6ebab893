/*
 * Checks how the interface language is chosen and that Qt's own texts follow it. The choice is
 * tested as a plain function over a table; the following is tested with a real store in a scratch
 * folder, by writing the language document, running the event loop and reading a text that Qt
 * translates.
 */
#include "shell/qt_translations.h"

#include "core/folders/data_folders.h"
#include "core/store/kv_store.h"
#include "platform/files.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"
#include "support/test_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qorvex::shell {
namespace {

QApplication& app() { return qorvex::testing::test_app<QApplication>(); }

// The file dialog's default title for opening, as Qt shows it now.
std::string open_title() { return QCoreApplication::translate("QFileDialog", "Open").toStdString(); }

QString qt_folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

// A stored document counts only if it is a JSON string of exactly ru, en or uz: "RU" in capitals,
// a bare ru without quotes and an object all fall through to the system's language. That one is
// matched by its language part in either case, so "uz-Latn" gives uz and "RU" gives ru, and
// anything else, such as "de-DE" or "C", ends as uz.
TEST(InterfaceLanguage, IsTheStoredOneElseTheSystemsAsThePageReadsIt) {
  struct Case {
    std::optional<std::string> document;
    const char* system;
    const char* language;
  } cases[] = {
      {"\"ru\"", "en-US", "ru"},     {"\"en\"", "ru-RU", "en"},  {"\"uz\"", "ru-RU", "uz"},
      {"\"de\"", "ru-RU", "ru"},     {"\"RU\"", "en-GB", "en"},  {"ru", "en-US", "en"},
      {"{\"x\":1}", "uz-Latn", "uz"}, {std::nullopt, "RU", "ru"}, {std::nullopt, "de-DE", "uz"},
      {std::nullopt, "C", "uz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(interface_language(c.document, QString::fromUtf8(c.system)), c.language)
        << c.document.value_or("(none)") << " / " << c.system;
}

class QtTranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    if (!QDir(qt_folder()).exists(QStringLiteral("qtbase_ru.qm")))
      GTEST_SKIP() << "Qt's translations are not installed (Debian: qt6-translations-l10n)";
  }
  // The order of these members matters: each one is built from the one before it, and they are
  // destroyed in reverse.
  testing::ScratchDir scratch;
  testing::ScratchAppFolders folders_app{scratch.path()};
  DataFolders folders{folders_app, system_file_system()};
  KvStore store{folders};
};

TEST_F(QtTranslationsTest, FollowsTheStoredLanguageFromTheStartAndEachWriteOfIt) {
  // Written before follow() is called, so the first expectations prove that the stored value is
  // read at once, without waiting for a write.
  ASSERT_TRUE(kv_set(store, kLanguageDocument, "\"ru\"").ok());
  {
    QtTranslations translations(qt_folder());
    translations.follow(store);
    EXPECT_EQ(translations.installed(), "ru");
    EXPECT_EQ(open_title(), "Открыть");

    ASSERT_TRUE(kv_set(store, kLanguageDocument, "\"en\"").ok());
    // The new text is looked for only after the event loop has run, so the change may be queued by
    // the write.
    QCoreApplication::processEvents();
    EXPECT_EQ(open_title(), "Open");

    ASSERT_TRUE(kv_set(store, kLanguageDocument, "\"ru\"").ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(open_title(), "Открыть");

    // Qt has no Uzbek: its texts go back to English rather than staying Russian.
    ASSERT_TRUE(kv_set(store, kLanguageDocument, "\"uz\"").ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(translations.installed(), "");
    EXPECT_EQ(open_title(), "Open");

    // Uzbek left nothing installed, so Russian is put back to give the destructor something to
    // remove.
    translations.apply("ru");
  }
  EXPECT_EQ(open_title(), "Open") << "a translation ends with its owner";
}

}  // namespace
}  // namespace qorvex::shell
