#include "shell/web_window.h"

#include "core/folders/data_folders.h"
#include "core/store/kv_store.h"
#include "platform/files.h"
#include "shell/qt_translations.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorvex::shell {
namespace {

// The info the main window's page gets, for the language document as the settings left it: the
// language is there only when the document names one of the three, and nothing the document
// holds reaches the page otherwise.
TEST(NativeWindowInfo, CarriesTheStoredLanguageOnlyWhenTheSettingsNameAKnownOne) {
  struct Case {
    const char* name;
    std::optional<std::string> document;
    std::optional<std::string> language;
  };
  const Case cases[] = {
      {"Russian", "\"ru\"", "ru"},
      {"English", "\"en\"", "en"},
      {"Uzbek", "\"uz\"", "uz"},
      {"no settings yet", std::nullopt, std::nullopt},
      {"another language", "\"fr\"", std::nullopt},
      {"another spelling", "\"RU\"", std::nullopt},
      {"a tag with a region", "\"ru-RU\"", std::nullopt},
      {"not JSON", "ru", std::nullopt},
      {"cut short", "\"ru", std::nullopt},
      {"empty", "", std::nullopt},
      {"an object", "{\"language\":\"ru\"}", std::nullopt},
      {"a number", "7", std::nullopt},
      {"markup", "\"</script><script>x()</script>\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    testing::ScratchAppFolders app_folders(scratch.path());
    if (c.document) {
      DataFolders folders(app_folders, system_file_system());
      KvStore store(folders);
      ASSERT_TRUE(kv_set(store, kLanguageDocument, *c.document).ok());
    }
    const QJsonObject info = native_window_info(
        QStringLiteral("main"), {"ms-settings:bluetooth"},
        stored_language(kv_peek(system_file_system(), app_folders, kLanguageDocument)));
    EXPECT_EQ(info.value("label").toString(), QStringLiteral("main"));
    EXPECT_EQ(info.value("systemSettings").toArray(), QJsonArray{QStringLiteral("ms-settings:bluetooth")});
    if (c.language) EXPECT_EQ(info.value("language").toString().toStdString(), *c.language);
    else EXPECT_FALSE(info.contains("language")) << info.value("language").toString().toStdString();
  }
}

// A home is new to the page only when it holds no setup document at all: one that holds any,
// done, at its welcome step or damaged, is left for the page to read.
TEST(NativeWindowInfo, CallsAHomeNewOnlyWithoutASetupDocument) {
  struct Case {
    const char* name;
    std::optional<std::string> setup;
    std::optional<std::string> language;
    bool new_home;
  };
  const Case cases[] = {
      {"no documents", std::nullopt, std::nullopt, true},
      {"a language but no setup", std::nullopt, "\"en\"", true},
      {"a finished setup", "{\"onboardingCompleted\":true,\"currentStep\":\"complete\"}", "\"en\"", false},
      {"a setup at its welcome step", "{\"onboardingCompleted\":false,\"currentStep\":\"welcome\"}", std::nullopt, false},
      {"a setup resumed later", "{\"onboardingCompleted\":false,\"currentStep\":\"habits\"}", std::nullopt, false},
      {"a damaged setup document", "{\"onboarding", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    testing::ScratchAppFolders app_folders(scratch.path());
    DataFolders folders(app_folders, system_file_system());
    KvStore store(folders);
    if (c.setup) {
      ASSERT_TRUE(kv_set(store, kSetupDocument, *c.setup).ok());
    }
    if (c.language) {
      ASSERT_TRUE(kv_set(store, kLanguageDocument, *c.language).ok());
    }
    const bool new_home = is_new_home(kv_peek(system_file_system(), app_folders, kSetupDocument));
    EXPECT_EQ(new_home, c.new_home);
    const QJsonObject info = native_window_info(QStringLiteral("main"), {}, std::nullopt, std::nullopt, new_home);
    if (c.new_home) EXPECT_EQ(info.value("newHome"), QJsonValue(true));
    else EXPECT_FALSE(info.contains("newHome"));
  }
}

// The system's zone reaches the page by its database name, and only a name the database knows:
// the page would otherwise store a zone no day of the journal is in.
TEST(NativeWindowInfo, CarriesTheSystemTimeZoneByItsDatabaseName) {
  struct Case {
    const char* tz;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"Asia/Tashkent", "Asia/Tashkent"},
      {":Europe/Moscow", "Europe/Moscow"},
      {"America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"Etc/UTC", "Etc/UTC"},
      {"Nowhere/Atlantis", std::nullopt},
      {"UTC0", std::nullopt},
      {"<+05>-5", std::nullopt},
      {"../../etc/passwd", std::nullopt},
  };
  const QByteArray saved = qgetenv("TZ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    qputenv("TZ", c.tz);
    const std::optional<std::string> name = system_time_zone_name();
    EXPECT_EQ(name, c.name);
    const QJsonObject info = native_window_info(QStringLiteral("main"), {}, std::nullopt, name);
    if (c.name) EXPECT_EQ(info.value("timeZone").toString().toStdString(), *c.name);
    else EXPECT_FALSE(info.contains("timeZone"));
  }
  if (saved.isNull()) qunsetenv("TZ");
  else qputenv("TZ", saved);
}

}  // namespace
}  // namespace qorvex::shell
