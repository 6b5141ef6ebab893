/*
 * Serves the pages and their files from the embedded asset table. The scheme is registered first;
 * the handler then turns each request's full address into an asset, adds a policy when the asset
 * is a page, and replies with the bytes and a content type. An address that does not resolve is
 * logged and fails the job.
 */
#include "shell/asset_scheme.h"

#include "base/error_codes.h"
#include "base/log.h"
#include "shell/main_thread_trace.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace qorvex::shell {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetTable& assets, PolicySettings policy, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), policy_(std::move(policy)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::string url = job->requestUrl().toString(QUrl::FullyEncoded).toStdString();
  const TraceSpan traced("file", url);
  auto served = resolve_asset(assets_, url);
  if (!served) {
    log_record(LogLevel::Error, "qorvex_lib::assets", served.error());
    // The error text starts with its code, so a prefix match (rfind at position 0) tells a missing
    // asset from other failures.
    job->fail(served.error().rfind(error_code::kAssetNotFound, 0) == 0 ? QWebEngineUrlRequestJob::UrlNotFound
                                                            : QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  std::string body = std::move(served->bytes);
  if (is_page_key(served->key)) {
    auto page = served_policy(served->key, body, policy_, assets_.policy_hashes(served->key),
                              system_random_u64);
    body = page.policy ? insert_policy_meta(page.body, *page.policy) : std::move(page.body);
  }
  // The job owns the buffer, which must outlive this function because the engine reads it after
  // reply() returns.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(body.data(), qsizetype(body.size())));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray(content_type_for_key(served->key).data(),
                        qsizetype(content_type_for_key(served->key).size())),
             buffer);
}

}  // namespace qorvex::shell
