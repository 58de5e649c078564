#pragma once
// One web GET on a worker thread of its own: the frame never waits on the network.
//
//   auto req = hw::HttpGet::Start("https://example.test/switch", {});
//   ...each frame, or from a task: if (req->Done()) use req->Result();
//
// Every request has a total timeout and a connect timeout, a cap on the answer's size (a
// larger answer is an error, not a cut text), TLS verification of the peer and its host name,
// at most a few redirects and only over http and https. Destroying the request (or Cancel)
// stops the transfer within a fraction of a second and joins the thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace hw {

struct HttpGetOptions {
  double timeoutSeconds = 5.0;         // the whole transfer, connection included
  double connectTimeoutSeconds = 3.0;
  size_t maxBytes = 64 * 1024;         // the answer's body
  int maxRedirects = 3;
  std::string caFile;                  // extra trusted certificates (tests); empty: the system's
};

struct HttpGetResult {
  bool ok = false;       // an answer came (any HTTP status), within the limits
  long status = 0;       // the HTTP status of the last answer
  std::string body;      // at most maxBytes
  std::string error;     // why not ok: one line
};

class HttpGet {
 public:
  // Starts the request at once. A URL that is not http or https fails without a thread.
  static std::unique_ptr<HttpGet> Start(std::string url, HttpGetOptions options = {});
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Valid once Done().
  const HttpGetResult& Result() const { return result_; }
  const std::string& Url() const { return url_; }
  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }

 private:
  HttpGet(std::string url, HttpGetOptions options);
  void Run();
  static int Progress(void* self, long long, long long, long long, long long);
  static size_t Write(char* data, size_t size, size_t n, void* self);

  std::string url_;
  HttpGetOptions options_;
  HttpGetResult result_;
  bool tooLarge_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

}  // namespace hw
