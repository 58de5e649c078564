/*
 * Runs one libcurl GET on a thread owned by the request object. Start refuses other schemes at
 * once, else launches Run, which sets curl up, performs the transfer and fills result_. During the
 * transfer Write gathers the body and Progress polls the cancel flag. The release store to done_
 * comes last, so a caller that sees Done() also sees the finished result.
 */
#include "engine/system/HttpGet.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace hw {
namespace {

void GlobalInit() {
  // Concurrent first requests wait here until curl's global set-up has finished, and later ones
  // skip it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HttpScheme(const std::string& url) {
  std::string head;
  for (size_t i = 0; i < url.size() && i < 8; ++i) head.push_back(char(std::tolower(static_cast<unsigned char>(url[i]))));
  return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

std::unique_ptr<HttpGet> HttpGet::Start(std::string url, HttpGetOptions options) {
  std::unique_ptr<HttpGet> r(new HttpGet(std::move(url), std::move(options)));
  if (!HttpScheme(r->url_)) {
    r->result_.error = "not an http or https address";
    r->done_.store(true, std::memory_order_release);
    return r;
  }
  GlobalInit();
  // The thread holds a raw pointer, which stays valid because the destructor joins before the
  // members go.
  r->thread_ = std::thread([p = r.get()] { p->Run(); });
  return r;
}

HttpGet::HttpGet(std::string url, HttpGetOptions options) : url_(std::move(url)), options_(std::move(options)) {}

HttpGet::~HttpGet() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

int HttpGet::Progress(void* self, long long, long long, long long, long long) {
  // A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which Run reports as
  // "cancelled".
  return static_cast<HttpGet*>(self)->cancel_.load(std::memory_order_relaxed) ? 1 : 0;
}

size_t HttpGet::Write(char* data, size_t size, size_t n, void* self) {
  auto* r = static_cast<HttpGet*>(self);
  const size_t bytes = size * n;
  // The cap is inclusive: with 65000 of 65536 bytes held, a chunk of 536 fits and one of 537 is
  // refused.
  if (r->result_.body.size() + bytes > r->options_.maxBytes) {
    // curl reports a refused chunk only as a write error, so this flag tells Run the real reason.
    r->tooLarge_ = true;
    return 0;  // stops the transfer
  }
  r->result_.body.append(data, bytes);
  return bytes;
}

void HttpGet::Run() {
  CURL* c = curl_easy_init();
  if (!c) {
    result_.error = "cannot start a web request";
    done_.store(true, std::memory_order_release);
    return;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // a worker thread: no alarm signals for DNS
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options_.timeoutSeconds * 1000.0));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutSeconds * 1000.0));
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(options_.maxRedirects));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
  // Lets curl refuse early when the server announces too large a size; Write checks the bytes that
  // actually arrive.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.maxBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpGet::Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &HttpGet::Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);

  const CURLcode code = curl_easy_perform(c);
  // Read on failure too, so status can be set while ok is false.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result_.status);
  if (code == CURLE_OK) {
    result_.ok = true;
  } else {
    result_.body.clear();
    if (tooLarge_ || code == CURLE_FILESIZE_EXCEEDED)
      result_.error = "the answer is larger than " + std::to_string(options_.maxBytes) + " bytes";
    else if (code == CURLE_ABORTED_BY_CALLBACK)
      result_.error = "cancelled";
    else
      result_.error = std::string(curl_easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
  }
  curl_easy_cleanup(c);
  done_.store(true, std::memory_order_release);
}

}  // namespace hw
