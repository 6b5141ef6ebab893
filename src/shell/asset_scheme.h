// The program's own URL scheme ("qorvex://localhost/..."): answers every request from the
// embedded asset table. Pages carry the content security policy in a meta element at the
// start of their head, because a scheme handler of this web engine cannot set response
// headers; the scheme is registered CORS-enabled so scripts load as modules.
#pragma once

#include "core/assets/asset_table.h"
#include "core/access/policy.h"

#include <QWebEngineUrlSchemeHandler>

namespace qorvex::shell {

inline constexpr char kAppScheme[] = "qorvex";

// Registers the scheme with the web engine; must run before the application object exists.
void register_app_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(const AssetTable& assets, PolicySettings policy, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetTable& assets_;
  PolicySettings policy_;
};

}  // namespace qorvex::shell
