/*
 * Keeps Qt's own texts in the interface language. follow applies the language at once and again on
 * each change of the stored document; interface_language prefers the stored choice, then the
 * system's language, then "uz". One translator object is reused, and installed_ names the language
 * it is installed for, empty when it is not installed.
 */
#include "shell/qt_translations.h"

#include "base/log.h"
#include "base/result.h"
#include "core/store/kv_store.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>

#include <array>
#include <string_view>

namespace qorvex::shell {
namespace {

constexpr std::array<std::string_view, 3> kLanguages = {"uz", "en", "ru"};

std::optional<std::string> document_text(KvStore& store) {
  auto text = kv_get(store, kLanguageDocument);
  if (!text.ok() || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

}  // namespace

// The document is itself JSON, so the text "ru" must include its quotes; a bare ru does not parse.
// Parsing reports failure by a discarded value, not an exception, and that is no string either.
std::optional<std::string> stored_language(const std::optional<std::string>& document) {
  if (!document) return std::nullopt;
  Json value = Json::parse(*document, nullptr, false);
  if (!value.is_string()) return std::nullopt;
  const auto& language = value.get_ref<const std::string&>();
  for (auto known : kLanguages)
    if (language == known) return language;
  return std::nullopt;
}

std::string interface_language(const std::optional<std::string>& document, const QString& system_language) {
  if (auto stored = stored_language(document)) return *stored;
  const std::string system = system_language.toLower().toStdString();
  // Compares the start only, so "ru-RU" gives "ru"; "de-DE" matches none and falls through to
  // "uz".
  for (auto known : kLanguages)
    if (system.rfind(known, 0) == 0) return std::string(known);
  return "uz";
}

QtTranslations::QtTranslations(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

QtTranslations::~QtTranslations() {
  if (!installed_.empty()) QCoreApplication::removeTranslator(&translator_);
}

void QtTranslations::follow(KvStore& store) {
  const QString system = QLocale::system().uiLanguages().value(0);
  apply(interface_language(document_text(store), system));
  // The system language is captured once and not read again. Queueing runs apply on this object's
  // thread, whichever thread the store calls from.
  store.watch(kLanguageDocument, [this, system](const std::optional<std::string>& text) {
    std::string language = interface_language(text, system);
    QMetaObject::invokeMethod(this, [this, language] { apply(language); }, Qt::QueuedConnection);
  });
}

void QtTranslations::apply(const std::string& language) {
  if (language == installed_) return;
  // The translator must be out of use before load replaces its contents.
  if (!installed_.empty()) QCoreApplication::removeTranslator(&translator_);
  installed_.clear();
  // On failure installed_ stays empty, so Qt shows its built-in English texts and the same
  // language is tried again next time. That is why a missing "en" file is not logged.
  if (!translator_.load(QStringLiteral("qtbase_") + QString::fromStdString(language), folder_)) {
    if (language != "en")
      log_record(LogLevel::Info, "qorvex_lib::shell", "Qt has no translation for \"" + language + "\" in " + folder_.toStdString());
    return;
  }
  if (QCoreApplication::installTranslator(&translator_)) installed_ = language;
}

}  // namespace qorvex::shell
