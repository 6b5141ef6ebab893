// Qt's own texts (the file dialogs' titles and buttons, the standard dialogs) in the language
// the person chose for the program: the translations Qt ships for its base library, loaded at
// start-up for the stored language and again whenever the page stores another. Qt has none
// for Uzbek: there its texts stay English.
#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <optional>
#include <string>

namespace qorvex {
class KvStore;
}  // namespace qorvex

namespace qorvex::shell {

// The document in which the page keeps the interface language, as a JSON text.
inline constexpr char kLanguageDocument[] = "qorvex.native.language";

// The language the language document's text names when it is one of the three; nullopt for no
// document, a damaged one or any other value.
std::optional<std::string> stored_language(const std::optional<std::string>& document);

// The interface language ("uz", "en" or "ru") for the language document's text (nullopt when
// there is none): the stored one when it is one of the three, else the system language read
// as the page reads it: a `system_language` beginning with "uz", "ru" or "en" gives that
// language, anything else "uz".
std::string interface_language(const std::optional<std::string>& document, const QString& system_language);

class QtTranslations : public QObject {
 public:
  // `folder` holds Qt's translation files ("qtbase_ru.qm").
  explicit QtTranslations(QString folder, QObject* parent = nullptr);
  ~QtTranslations() override;

  // Installs the stored language's translation and follows the document from now on. The
  // store's writers run on worker threads; the change is applied on this object's thread.
  // Call before the dispatcher's first call; this object must outlive the store's writers.
  void follow(KvStore& store);
  // Installs the translation for `language` in place of the one before; a language Qt has no
  // translation for leaves Qt's English.
  void apply(const std::string& language);
  // The language whose translation is installed; empty when none is.
  const std::string& installed() const { return installed_; }

 private:
  QString folder_;
  QTranslator translator_;
  std::string installed_;
};

}  // namespace qorvex::shell
