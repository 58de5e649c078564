#pragma once
// A TLS server on 127.0.0.1 with a self-signed certificate made at test time: the openssl
// tool makes the key and certificate in a fresh folder and serves its status page. Started
// and stopped by the test; nothing leaves the loopback address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/LoopbackHttp.h"

namespace hw::test {

class LoopbackTls {
 public:
  // names: the subjectAltName the certificate carries.
  explicit LoopbackTls(const std::string& names = "DNS:localhost,IP:127.0.0.1") {
    char tmpl[] = "/tmp/hw-tls-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    cert_ = dir_ + "/cert.pem";
    const std::string key = dir_ + "/key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
                             " -addext subjectAltName=" + names + " -keyout " + key +
                             " -out " + cert_ + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    port_ = LoopbackHttp::RefusingPort();
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      // The child: the server, quiet, until the test stops it.
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", cert_.c_str(), "-key", key.c_str(),
             "-www", "-quiet", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it takes connections.
    for (int i = 0; i < 250 && !ready_; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(uint16_t(port_));
      ready_ = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      close(fd);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~LoopbackTls() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  LoopbackTls(const LoopbackTls&) = delete;
  LoopbackTls& operator=(const LoopbackTls&) = delete;

  bool Ready() const { return ready_; }
  // The certificate, for a client that is told to trust it.
  const std::string& CertFile() const { return cert_; }
  std::string Url(const std::string& host = "127.0.0.1") const {
    return "https://" + host + ":" + std::to_string(port_) + "/";
  }

 private:
  std::string dir_, cert_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace hw::test
