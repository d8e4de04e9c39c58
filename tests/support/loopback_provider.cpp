// The loopback test provider as a program of its own, for checks that drive an installed copy
// from a shell, as the proxy between the program and the provider: it prints "127.0.0.1:port",
// answers the IP-echo request with 203.0.113.7 and every other request with "good 203.0.113.7",
// and once its standard input ends it prints the first line of every request it received and
// exits.
#include <iostream>
#include <string>

#include "support/loopback_http_server.h"

int main() {
    quorvel::test::LoopbackHttpServer provider;
    provider.answer([](const std::string& request) {
        const bool echo = request.starts_with("GET http://ip.3322.net/ ");
        return quorvel::test::httpReply(200, echo ? "203.0.113.7" : "good 203.0.113.7");
    });
    std::cout << provider.hostPort() << std::endl;
    for (std::string ignored; std::getline(std::cin, ignored);) {
    }
    for (const std::string& request : provider.requests()) {
        std::cout << request.substr(0, request.find("\r\n")) << "\n";
    }
    return 0;
}
