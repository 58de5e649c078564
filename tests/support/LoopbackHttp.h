#pragma once
// A small HTTP server on 127.0.0.1 for tests of web requests, started and stopped by the test
// itself: it answers every connection the way its mode says, on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace hw::test {

class LoopbackHttp {
 public:
  enum class Mode {
    Answer,    // 200 with `body`
    Status,    // `status` with `body`
    Silent,    // accepts, reads, never answers
    Flood,     // 200 and then 100 MB, no length given
    Redirect,  // 302 back to itself, forever
  };

  explicit LoopbackHttp(Mode mode, std::string body = {}, int status = 200)
      : mode_(mode), body_(std::move(body)), status_(status) {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 16);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/switch") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Connections() const { return connections_; }

  // A port on which nothing listens (bound, then closed again).
  static int RefusingPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void Serve() {
    std::vector<int> held;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      ReadRequest(c);
      if (mode_ == Mode::Silent) {
        held.push_back(c);  // kept open, unanswered, until the server stops
        continue;
      }
      if (mode_ == Mode::Flood) {
        Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        std::string chunk(64 * 1024, 'x');
        for (size_t sent = 0; sent < (100u << 20) && !stop_; sent += chunk.size())
          if (!Send(c, chunk)) break;
      } else if (mode_ == Mode::Redirect) {
        Send(c, "HTTP/1.1 302 Found\r\nLocation: " + Url() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      } else {
        const int status = mode_ == Mode::Status ? status_ : 200;
        Send(c, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
      }
      shutdown(c, SHUT_WR);
      close(c);
    }
    for (int c : held) close(c);
  }
  static void ReadRequest(int c) {
    // Up to the blank line that ends the headers (a GET has no body).
    std::string got;
    char buf[1024];
    while (got.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      got.append(buf, size_t(n));
    }
  }
  static bool Send(int c, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = send(c, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return true;
  }

  Mode mode_;
  std::string body_;
  int status_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace hw::test
