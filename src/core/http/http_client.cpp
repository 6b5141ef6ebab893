#include "core/http/http_client.h"

#include "core/http/curl_library.h"
#include "core/http/http_exchange.h"
#include "core/http/redirect_hop.h"
#include "base/error_codes.h"

#include <curl/curl.h>

#include <array>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex {
namespace {

using Clock = std::chrono::steady_clock;

// Most connections kept open for reuse; the program talks to one or two hosts.
constexpr long kMaxKeptConnections = 64;
// The longest the transfer thread sleeps without looking at its requests; it is woken
// at once for a new request or a stop.
constexpr int kLongestPollMs = 1000;

// Name cache and TLS sessions are shared through a share object. The client's transfers
// all run on its one thread, but the locks keep the object safe whatever thread uses it.
struct ShareLocks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<ShareLocks*>(user)->mutexes[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<ShareLocks*>(user)->mutexes[data].unlock();
}

Status global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  if (auto loaded = load_curl_library(); !loaded) return loaded;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return Error{curl_easy_strerror(result)};
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0 || info->ssl_version == nullptr) {
    return Error{"the transport has no TLS support"};
  }
  return ok_status();
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// One request, from start() until its answer: the redirect chain it is on and the
// exchange in flight.
struct Job {
  HttpRequestSpec request;  // its headers and body live on in `hop`
  HttpClient::Completion done;
  std::optional<Clock::time_point> deadline;
  RedirectHop hop;
  int followed = 0;
  HeaderList headers;
  Transfer transfer;
  char error_buffer[CURL_ERROR_SIZE] = {};
  // Last, so it goes first: the handle points at the members above.
  std::unique_ptr<CURL, EasyCleanup> easy;
};

}  // namespace

// The transfer thread and what it shares with the callers of start() and stop(). Only the
// transfer thread touches the multi handle and the running jobs; curl_multi_wakeup is
// the one call other threads make on it, once the handle is `ready`. The transport is set
// up when the first request comes: the library and TLS take tens of milliseconds to load,
// which a start that sends nothing yet should not wait for.
struct HttpClient::Driver {
  const HttpClientSettings& settings;
  ShareLocks locks;
  CURLSH* share = nullptr;
  CURLM* multi = nullptr;

  std::mutex mutex;
  std::condition_variable all_stopped;
  std::condition_variable idle_wake;        // before the transport is set up
  bool ready = false;                       // `multi` is made: wake the thread through it
  std::vector<std::unique_ptr<Job>> inbox;  // started, not yet taken by the thread
  bool stopping = false;                    // stop() asked; later requests are refused
  bool stopped = false;                     // every request stop() found has been answered
  bool ending = false;                      // the client is being destroyed
  std::vector<std::unique_ptr<Job>> running;
  std::thread thread;

  explicit Driver(const HttpClientSettings& s) : settings(s) {}
  ~Driver() {
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (share != nullptr) curl_share_cleanup(share);
  }

  void run();
  // Waits for the first request; false when the client ends first. A stop meanwhile is
  // answered here: nothing is running.
  bool wait_for_first_request();
  Status set_up();
  // The transport could not be set up: every request fails with `why`, until the end.
  void refuse_everything(const std::string& why);
  // Wakes the thread for a new request, a stop or the end; called with `mutex` held.
  void wake();
  void begin(std::unique_ptr<Job> job);
  // Sends the job's current hop; false (with the job answered) when it cannot be sent.
  bool send_hop(std::unique_ptr<Job>& job);
  void exchange_done(Job* job, CURLcode code);
  void answer(std::unique_ptr<Job> job, Result<HttpResponse> result);
  std::unique_ptr<Job> take_running(Job* job);
  void stop_everything(std::vector<std::unique_ptr<Job>> fresh);
};

void HttpClient::Driver::wake() {
  if (ready) curl_multi_wakeup(multi);
  else idle_wake.notify_all();
}

bool HttpClient::Driver::wait_for_first_request() {
  std::unique_lock lock(mutex);
  for (;;) {
    idle_wake.wait(lock, [this] { return !inbox.empty() || ending || (stopping && !stopped); });
    if (!inbox.empty()) return true;
    if (ending) return false;
    stopped = true;
    all_stopped.notify_all();
  }
}

Status HttpClient::Driver::set_up() {
  if (auto st = global_init(); !st) return st;
  share = curl_share_init();
  if (share == nullptr) return Error{"cannot create the share object"};
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share);
  curl_share_setopt(share, CURLSHOPT_USERDATA, &locks);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  CURLM* made = curl_multi_init();
  if (made == nullptr) return Error{"cannot create the transfer set"};
  // HTTP/1.1 without pipelining: a request never waits for another's connection, it opens
  // one of its own when none is free. Idle connections stay for reuse.
  curl_multi_setopt(made, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
  curl_multi_setopt(made, CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
  std::lock_guard lock(mutex);
  multi = made;
  ready = true;
  return ok_status();
}

void HttpClient::Driver::refuse_everything(const std::string& why) {
  std::unique_lock lock(mutex);
  for (;;) {
    std::vector<std::unique_ptr<Job>> fresh;
    fresh.swap(inbox);
    lock.unlock();
    for (auto& job : fresh) answer(std::move(job), make_error(error_code::kNetwork, "the transport cannot be set up: " + why));
    lock.lock();
    if (stopping && !stopped) {
      stopped = true;
      all_stopped.notify_all();
    }
    if (ending) return;
    idle_wake.wait(lock, [this] { return !inbox.empty() || ending || (stopping && !stopped); });
  }
}

void HttpClient::Driver::run() {
  if (!wait_for_first_request()) return;
  if (auto st = set_up(); !st) {
    refuse_everything(st.error());
    return;
  }
  for (;;) {
    std::vector<std::unique_ptr<Job>> fresh;
    bool stop_now = false;
    bool end_now = false;
    {
      std::lock_guard lock(mutex);
      fresh.swap(inbox);
      stop_now = stopping && !stopped;
      end_now = ending;
    }
    if (stop_now || end_now) {
      stop_everything(std::move(fresh));
      if (end_now) return;
      fresh.clear();
    }
    for (auto& job : fresh) begin(std::move(job));

    int still_running = 0;
    curl_multi_perform(multi, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* job = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, message->easy_handle);
      exchange_done(reinterpret_cast<Job*>(job), code);
    }
    // Returns early when a transfer needs attention, a time-out of the transport is due,
    // or curl_multi_wakeup was called.
    curl_multi_poll(multi, nullptr, 0, kLongestPollMs, nullptr);
  }
}

void HttpClient::Driver::stop_everything(std::vector<std::unique_ptr<Job>> fresh) {
  // Taking a transfer out of the multi handle mid-way closes its connection: the server
  // hears nothing more of it.
  for (auto& job : running) curl_multi_remove_handle(multi, job->easy.get());
  for (auto& job : running) fresh.push_back(std::move(job));
  running.clear();
  for (auto& job : fresh) answer(std::move(job), Error{std::string(kStoppedText)});
  std::lock_guard lock(mutex);
  stopped = true;
  all_stopped.notify_all();
}

void HttpClient::Driver::answer(std::unique_ptr<Job> job, Result<HttpResponse> result) {
  HttpClient::Completion done = std::move(job->done);
  // The request's callbacks go with the job, before the answer: a caller may free what
  // they point at as soon as it has its answer.
  job.reset();
  done(std::move(result));
}

std::unique_ptr<Job> HttpClient::Driver::take_running(Job* job) {
  for (auto it = running.begin(); it != running.end(); ++it) {
    if (it->get() != job) continue;
    std::unique_ptr<Job> taken = std::move(*it);
    running.erase(it);
    return taken;
  }
  return nullptr;
}

void HttpClient::Driver::begin(std::unique_ptr<Job> job) {
  job->easy.reset(curl_easy_init());
  if (!job->easy) {
    answer(std::move(job), make_error(error_code::kNetwork, "cannot create a transfer"));
    return;
  }
  if (send_hop(job)) running.push_back(std::move(job));
}

bool HttpClient::Driver::send_hop(std::unique_ptr<Job>& job) {
  const std::string_view stage = job->followed > 0 ? kFollowingStage : kSendingStage;
  // The caller's time-out bounds the whole chain, so each hop gets what is left of it.
  std::optional<std::chrono::milliseconds> timeout;
  if (job->deadline) {
    timeout = std::chrono::ceil<std::chrono::milliseconds>(*job->deadline - Clock::now());
    if (*timeout <= std::chrono::milliseconds::zero()) {
      Error late = transport_failure(CURLE_OPERATION_TIMEDOUT, 0, stage, job->hop.url.href, "out of time");
      answer(std::move(job), std::move(late));
      return false;
    }
  }
  if (!job->headers.set(job->hop.headers)) {
    answer(std::move(job), make_error(error_code::kNetwork, "out of memory"));
    return false;
  }
  job->transfer = Transfer{};
  job->transfer.easy = job->easy.get();
  job->transfer.request = &job->request;
  job->error_buffer[0] = '\0';
  CURL* easy = job->easy.get();
  configure_exchange(easy, share, settings, job->hop, timeout, job->headers, job->transfer, job->error_buffer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
  if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
    answer(std::move(job), make_error(error_code::kNetwork, curl_multi_strerror(added)));
    return false;
  }
  return true;
}

void HttpClient::Driver::exchange_done(Job* done_job, CURLcode code) {
  std::unique_ptr<Job> job = take_running(done_job);
  if (!job) return;
  Transfer& transfer = job->transfer;
  const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.redirect_body_dropped);
  if (answered && transfer.is_redirect()) {
    if (job->followed >= settings.max_redirects) {
      const std::string url = job->hop.url.href;
      answer(std::move(job), transport_failure(CURLE_TOO_MANY_REDIRECTS, 0, kFollowingStage, url,
                                               "Maximum (" + std::to_string(settings.max_redirects) +
                                                   ") redirects followed"));
      return;
    }
    const std::string location = resolve_location(job->hop.url.href, transfer.location());
    auto target = parse_https_url(location);
    if (!target.ok()) {
      const bool insecure = target.error() == error_code::kInsecureUrl;
      const std::string url = job->hop.url.href;
      answer(std::move(job), transport_failure(insecure ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_URL_MALFORMAT, 0,
                                               kFollowingStage, url,
                                               insecure ? "redirect to a URL that is not https refused: " + location
                                                        : "the redirect names no valid URL"));
      return;
    }
    job->hop = next_hop(job->hop, transfer.status(), std::move(*target));
    ++job->followed;
    if (send_hop(job)) running.push_back(std::move(job));
    return;
  }
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped)) {
    if (!transfer.head_delivered) transfer.deliver_head();
    HttpResponse response = std::move(transfer.response);
    answer(std::move(job), std::move(response));
    return;
  }
  long os_errno = 0;
  curl_easy_getinfo(job->easy.get(), CURLINFO_OS_ERRNO, &os_errno);
  const std::string_view stage = transfer.head_delivered ? kReadingStage
                                 : job->followed > 0      ? kFollowingStage
                                                          : kSendingStage;
  const std::string reason = job->error_buffer[0] != '\0' ? job->error_buffer : curl_easy_strerror(code);
  const std::string url = job->hop.url.href;
  answer(std::move(job), transport_failure(code, os_errno, stage, url, reason));
}

HttpClientSettings HttpClientSettings::from_environment() {
  HttpClientSettings settings;
  settings.proxy = proxy_settings_from_environment();
  return settings;
}

Result<std::unique_ptr<HttpClient>> HttpClient::create(HttpClientSettings settings) {
  std::unique_ptr<HttpClient> client(new HttpClient(std::move(settings), nullptr));
  auto driver = std::make_unique<Driver>(client->settings_);
  Driver* d = driver.get();
  d->thread = std::thread([d] { d->run(); });
  client->driver_ = std::move(driver);
  return client;
}

HttpClient::HttpClient(HttpClientSettings settings, std::unique_ptr<Driver> driver)
    : settings_(std::move(settings)), driver_(std::move(driver)) {}

HttpClient::~HttpClient() {
  if (!driver_) return;
  {
    std::lock_guard lock(driver_->mutex);
    driver_->stopping = true;
    driver_->ending = true;
    driver_->wake();
  }
  driver_->thread.join();
}

void HttpClient::start(HttpRequestSpec request, Completion done) {
  auto job = std::make_unique<Job>();
  if (request.total_timeout) job->deadline = Clock::now() + *request.total_timeout;
  job->hop = RedirectHop{request.method, request.url, std::move(request.headers), std::move(request.body)};
  job->request = std::move(request);
  job->done = std::move(done);
  {
    std::lock_guard lock(driver_->mutex);
    if (!driver_->stopping) {
      driver_->inbox.push_back(std::move(job));
      driver_->wake();
    }
  }
  if (!job) return;
  Completion refused = std::move(job->done);
  job.reset();
  refused(Error{std::string(kStoppedText)});
}

Result<HttpResponse> HttpClient::perform(HttpRequestSpec request) {
  std::promise<Result<HttpResponse>> answer;
  auto answered = answer.get_future();
  start(std::move(request), [&answer](Result<HttpResponse> result) { answer.set_value(std::move(result)); });
  return answered.get();
}

void HttpClient::stop() {
  std::unique_lock lock(driver_->mutex);
  if (driver_->stopping) {
    // A second call, or one from the transfer thread itself, which cannot wait for itself.
    if (std::this_thread::get_id() == driver_->thread.get_id()) return;
    driver_->all_stopped.wait(lock, [this] { return driver_->stopped; });
    return;
  }
  driver_->stopping = true;
  driver_->wake();
  if (std::this_thread::get_id() == driver_->thread.get_id()) return;
  driver_->all_stopped.wait(lock, [this] { return driver_->stopped; });
}

}  // namespace qorvex
