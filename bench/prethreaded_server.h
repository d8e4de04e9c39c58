// A loopback HTTP server for benchmarks: a few threads that each block in accept() and give every
// connection the same fixed answer. Unlike a server that starts a thread per connection, it adds
// almost nothing to a request's cost, so the client's own cost shows against it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::bench {

class PrethreadedServer {
  public:
    explicit PrethreadedServer(int threads = 4) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 128) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { serve(); });
        }
    }
    ~PrethreadedServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);  // wakes every thread blocked in accept()
        for (std::thread& thread : threads_) {
            thread.join();
        }
        ::close(listener_);
    }
    PrethreadedServer(const PrethreadedServer&) = delete;
    PrethreadedServer& operator=(const PrethreadedServer&) = delete;

    std::string hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    void serve() {
        static constexpr char kAnswer[] =
            "HTTP/1.0 200 OK\r\nContent-Length: 14\r\n\r\ngood 127.0.0.1";
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            // Reads the request up to its blank line; the answer is the same whatever it asks.
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
            }
            [[maybe_unused]] const ssize_t sent =
                ::send(client, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace quorvel::bench
