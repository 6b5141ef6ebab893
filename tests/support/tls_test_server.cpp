/*
 * Makes a certificate authority and a server certificate in memory and serves HTTP/1.1 over TLS on
 * a loopback port. One thread accepts; each connection has its own thread that parses a request,
 * records it, asks the handler for a response and writes it whole, stalled or without end. These
 * threads and the destructor share the open descriptors and the stop flag. The destructor sets the
 * flag, wakes the blocked threads and then joins them. Handlers run on the connection threads, so
 * two connections can call the handler at once.
 */
#include "support/tls_test_server.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qorvex::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test TLS set-up failed: ") + what);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The caller owns the key and frees it with EVP_PKEY_free.
EVP_PKEY* new_key() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context is where the extension values find their data: "hash" uses the key of cert, and
  // "keyid:always" copies the key identifier of the issuer. So cert needs its public key set
  // first, and the issuer its own identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Without an issuer this makes a self-signed authority; with one, a server certificate signed by
// issuer_key. The caller frees the result.
X509* new_certificate(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago to a day from now, which leaves room for a start time slightly ahead of
  // the checking clock.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert, key);
  X509* signer = issuer ? issuer : cert;
  if (issuer == nullptr) {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers every field and extension set above.
  check(X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string pem_of(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // data points into the memory of the BIO, so the text is copied before BIO_free.
  std::string out(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return out;
}

std::string pem_of(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return out;
}

uint16_t local_port(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

int listen_on_loopback(int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  check(fd >= 0, "socket");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero, so the system picks a free one and local_port() reads it back.
  check(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  check(::listen(fd, backlog) == 0, "listen");
  return fd;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

// The authority comes first because it signs the server certificate. The PEM strings are copies,
// so the OpenSSL objects can be freed here; the authority's key is not returned.
TestCertificates TestCertificates::generate() {
  EVP_PKEY* ca_key = new_key();
  X509* ca = new_certificate("Qorvex Test CA", ca_key, nullptr, nullptr, 1);
  EVP_PKEY* server_key = new_key();
  X509* server = new_certificate("127.0.0.1", server_key, ca, ca_key, 2);
  TestCertificates out{pem_of(ca), pem_of(server), pem_of(server_key)};
  X509_free(server);
  EVP_PKEY_free(server_key);
  X509_free(ca);
  EVP_PKEY_free(ca_key);
  return out;
}

void TestCertificates::write_ca_file(const std::filesystem::path& path) const {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << ca_pem;
}

// Names match without regard to case and the first match wins. A missing header and an empty one
// both give an empty string; has_header() tells them apart.
std::string TestRequest::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [n, v] : headers) {
    if (lower(n) == wanted) return v;
  }
  return {};
}

bool TestRequest::has_header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [n, v] : headers) {
    if (lower(n) == wanted) return true;
  }
  return false;
}

struct TlsTestServer::Impl {
  SSL_CTX* ctx = nullptr;
  // SSL_CTX_free accepts null, so this also holds when no context was made.
  ~Impl() { SSL_CTX_free(ctx); }
};

TlsTestServer::TlsTestServer(const TestCertificates& certificates, Handler handler)
    : impl_(std::make_unique<Impl>()), handler_(std::move(handler)) {
  // A client that gives up mid-response must not end the test program on the next write.
  std::signal(SIGPIPE, SIG_IGN);
  impl_->ctx = SSL_CTX_new(TLS_server_method());
  check(impl_->ctx != nullptr, "context");
  BIO* cert_bio = BIO_new_mem_buf(certificates.server_cert_pem.data(), static_cast<int>(certificates.server_cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  BIO_free(cert_bio);
  BIO* key_bio = BIO_new_mem_buf(certificates.server_key_pem.data(), static_cast<int>(certificates.server_key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(key_bio);
  check(cert && key && SSL_CTX_use_certificate(impl_->ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(impl_->ctx, key) == 1,
        "server certificate");
  // The context keeps its own references to the certificate and key, so these are released.
  X509_free(cert);
  EVP_PKEY_free(key);

  listen_fd_ = listen_on_loopback(64);
  port_ = local_port(listen_fd_);
  // The thread starts last, since it uses the context and the listening socket at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TlsTestServer::~TlsTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  // A stalled response waits on this condition and not on its socket, so the shutdowns above would
  // not wake it.
  stopped_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock because each one takes mutex_ to finish; joining
    // with it held would deadlock.
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

std::string TlsTestServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<TestRequest> TlsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TlsTestServer::accept_loop() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Shutting the listening socket down makes accept4 fail, and the flag set before that ends
      // the loop. Any other failure is retried.
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    // The flag is checked again under the lock, so no descriptor or thread is added after the
    // destructor has gone through them.
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.insert(fd);
    // Requests that came over the same connection carry the same number.
    const int connection = ++connections_;
    threads_.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

void TlsTestServer::serve(int fd, int connection) {
  SSL* ssl = SSL_new(impl_->ctx);
  SSL_set_fd(ssl, fd);
  // Kept across requests: bytes read past the end of one request are the start of the next.
  std::string buffer;
  auto read_more = [&]() -> bool {
    char chunk[16384];
    const int n = SSL_read(ssl, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  auto write_all = [&](std::string_view data) -> bool {
    while (!data.empty()) {
      const int n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };

  if (SSL_accept(ssl) == 1) {
    for (;;) {
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!read_more()) goto done;
      }
      TestRequest request;
      request.connection = connection;
      {
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        std::size_t line_end = head.find("\r\n");
        const std::string request_line = head.substr(0, line_end);
        const std::size_t sp1 = request_line.find(' ');
        // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // position 4, "/a".
        const std::size_t sp2 = request_line.rfind(' ');
        request.method = request_line.substr(0, sp1);
        request.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
        while (line_end != std::string::npos) {
          const std::size_t start = line_end + 2;
          line_end = head.find("\r\n", start);
          // The head was cut before its last line break, so the last header has no line end: the
          // rest is taken and the loop stops.
          const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
          const std::size_t colon = line.find(':');
          if (colon == std::string::npos) continue;
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          request.headers.emplace_back(line.substr(0, colon), value);
        }
      }
      const std::string length_text = request.header("Content-Length");
      const std::size_t length = length_text.empty() ? 0 : std::stoul(length_text);
      while (buffer.size() < length) {
        if (!read_more()) goto done;
      }
      request.body = buffer.substr(0, length);
      buffer.erase(0, length);
      {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a request whose response is dropped or stalled is
        // in requests() too.
        requests_.push_back(request);
      }

      const TestResponse response = handler_(request);
      if (response.drop) break;
      std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
      for (const auto& [n, v] : response.headers) out += n + ": " + v + "\r\n";
      // Without a Content-Length the body ends with the connection, so it is repeated until a
      // write fails or the server stops. An empty body would send nothing each round, so it gets
      // an ordinary response.
      if (response.endless && !response.body.empty()) {
        out += "Connection: close\r\n\r\n";
        if (!write_all(out)) break;
        while (!stopping_ && write_all(response.body)) {
        }
        break;
      }
      out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
      if (response.stall_after) {
        // The header announces the whole body but only part is sent: with 10 bytes and stall_after
        // 4, the client is told 10 and gets 4.
        out += response.body.substr(0, *response.stall_after);
        write_all(out);
        std::unique_lock lock(mutex_);
        // The wait releases mutex_, and the flag is set under that mutex, so the wake-up cannot be
        // missed.
        stopped_.wait(lock, [this] { return stopping_.load(); });
        break;
      }
      // A HEAD response keeps the Content-Length of the body it leaves out.
      if (request.method != "HEAD") out += response.body;
      if (!write_all(out)) break;
      if (lower(request.header("Connection")) == "close") break;
    }
  }
done:
  SSL_shutdown(ssl);
  SSL_free(ssl);
  {
    std::lock_guard lock(mutex_);
    // Erased before the close: once closed, the number can belong to a new connection, whose entry
    // this would remove.
    open_fds_.erase(fd);
  }
  ::close(fd);
}

// Nothing here accepts: the system completes the TCP connection from the backlog, so a client
// connects and then gets no answer.
SilentListener::SilentListener() : fd_(listen_on_loopback(16)), port_(local_port(fd_)) {}

SilentListener::~SilentListener() { ::close(fd_); }

// The port was free a moment ago and its listener is closed, so connecting is refused unless
// something else binds it.
uint16_t closed_port() {
  const int fd = listen_on_loopback(1);
  const uint16_t port = local_port(fd);
  ::close(fd);
  return port;
}

}  // namespace qorvex::testing
