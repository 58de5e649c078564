// The web GET against servers on the loopback address that the tests start and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/system/HttpGet.h"
#include "support/LoopbackHttp.h"
#include "support/LoopbackTls.h"

namespace {

using hw::test::LoopbackHttp;

// Blocks until the request is done, and only then reads the result. The loop has no limit of its
// own, so it relies on the request ending by itself.
hw::HttpGetResult Finish(hw::HttpGet& r) {
  // Polled the way a frame polls it; the test's own timeout catches a request that hangs.
  while (!r.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return r.Result();
}

// A completed exchange counts as ok whatever its status: the 404 page arrives with ok true, its
// body intact and no error text. An empty body is a valid answer too.
TEST(HttpGet, AnswersComeBackWithTheirStatusAndText) {
  struct Case {
    LoopbackHttp::Mode mode;
    std::string body;
    int status;
  } cases[] = {
      {LoopbackHttp::Mode::Answer, "off", 200},
      {LoopbackHttp::Mode::Answer, "", 200},
      {LoopbackHttp::Mode::Status, "<!DOCTYPE html><p>gone</p>", 404},
  };
  for (const Case& c : cases) {
    LoopbackHttp server(c.mode, c.body, c.status);
    auto r = hw::HttpGet::Start(server.Url());
    hw::HttpGetResult got = Finish(*r);
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body, c.body);
    EXPECT_TRUE(got.error.empty());
  }
}

TEST(HttpGet, EachFailureEndsTheRequestWithOneLineAndNoText) {
  LoopbackHttp silent(LoopbackHttp::Mode::Silent);
  LoopbackHttp flood(LoopbackHttp::Mode::Flood);
  LoopbackHttp loop(LoopbackHttp::Mode::Redirect);
  struct Case {
    const char* name;
    std::string url;
    // A piece of the expected message, with the first letter left off in some cases so that
    // "Timeout" and "timeout" both match.
    const char* errorHolds;
  } cases[] = {
      {"never answers", silent.Url(), "imeout"},
      {"100 MB", flood.Url(), "larger than"},
      {"redirects forever", loop.Url(), "edirect"},
      {"refused", "http://127.0.0.1:" + std::to_string(LoopbackHttp::RefusingPort()) + "/", "onnect"},
      {"not the web", "file:///etc/passwd", "not an http"},
  };
  for (const Case& c : cases) {
    hw::HttpGetOptions o;
    // Half a second keeps the silent server's case short, and the 16 KiB cap makes the flood fail
    // on size.
    o.timeoutSeconds = 0.5;
    o.connectTimeoutSeconds = 0.5;
    o.maxBytes = 16 * 1024;
    auto r = hw::HttpGet::Start(c.url, o);
    hw::HttpGetResult got = Finish(*r);
    EXPECT_FALSE(got.ok) << c.name;
    EXPECT_TRUE(got.body.empty()) << c.name;
    EXPECT_NE(got.error.find(c.errorHolds), std::string::npos) << c.name << ": " << got.error;
    EXPECT_EQ(got.error.find('\n'), std::string::npos) << c.name;
  }
  // The limit of 4 is one original request plus three followed redirects.
  EXPECT_LE(loop.Connections(), 4) << "the first request and at most three redirects";
}

// The cap is inclusive: a body of 1000 bytes passes with maxBytes at 1000 and fails at 999.
TEST(HttpGet, TheAnswerMayFillTheCapButNotPassIt) {
  LoopbackHttp server(LoopbackHttp::Mode::Answer, std::string(1000, 'a'));
  hw::HttpGetOptions o;
  o.maxBytes = 1000;
  auto r = hw::HttpGet::Start(server.Url(), o);
  EXPECT_TRUE(Finish(*r).ok);
  o.maxBytes = 999;
  auto over = hw::HttpGet::Start(server.Url(), o);
  EXPECT_FALSE(Finish(*over).ok);
}

// Runs the same request twice against one server, first with the default trust and then with the
// server's own certificate as the CA file. Only the second may succeed.
TEST(HttpGet, ACertificateNobodyVouchesForIsRefused) {
  hw::test::LoopbackTls tls;
  ASSERT_TRUE(tls.Ready()) << "openssl could not serve on the loopback address";
  auto bad = hw::HttpGet::Start(tls.Url());
  hw::HttpGetResult got = Finish(*bad);
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;

  // The same server, trusted: the refusal above was the verification, not the server.
  hw::HttpGetOptions trust;
  trust.caFile = tls.CertFile();
  auto good = hw::HttpGet::Start(tls.Url(), trust);
  hw::HttpGetResult ok = Finish(*good);
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.status, 200);
}

TEST(HttpGet, ATrustedCertificateForAnotherNameIsRefused) {
  hw::test::LoopbackTls other("DNS:elsewhere.test");
  ASSERT_TRUE(other.Ready());
  hw::HttpGetOptions trust;
  trust.caFile = other.CertFile();
  auto r = hw::HttpGet::Start(other.Url(), trust);
  hw::HttpGetResult got = Finish(*r);
  EXPECT_FALSE(got.ok);
  EXPECT_NE(got.error.find("127.0.0.1"), std::string::npos) << got.error;
}

// Destroying the request object has to cancel a transfer in progress. The test first waits until
// the server has seen the connection, so the drop happens in the middle of the exchange and not
// before it starts. The silent server never answers, and the 60 second timeout is too long to end
// the request in its place.
TEST(HttpGet, DroppingARequestStopsItAtOnce) {
  LoopbackHttp silent(LoopbackHttp::Mode::Silent);
  hw::HttpGetOptions o;
  o.timeoutSeconds = 60;
  auto r = hw::HttpGet::Start(silent.Url(), o);
  while (silent.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(r->Done());
  r.reset();  // joins: would wait the whole minute if the transfer did not stop
  SUCCEED();
}

}  // namespace
