// The Internet as the Windows program meets it in the tests and benchmarks, through the proxy of
// its environment: the address lookup answers with a fixed address, every other page with a home
// page.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "support/loopback_http_server.h"

namespace quorvel::test {

// The start of the address lookup's request as WinINet sends it to a proxy.
inline constexpr char kLookupRequestStart[] = "GET http://ip.3322.net:80/ ";
inline constexpr char kLookedUpAddress[] = "203.0.113.9";

inline void actAsTheInternet(LoopbackHttpServer& internet) {
    internet.answer([](const std::string& request) {
        return request.starts_with(kLookupRequestStart) ? httpReply(200, kLookedUpAddress)
                                                        : httpReply(200, "<html>home page</html>");
    });
}

// This process's environment block with the HTTP proxy set to the host and port.
// Wine: WinINet takes the system's proxy from the environment's http_proxy; Windows itself keeps
// it in the Internet settings.
inline std::string environmentWithProxy(const std::string& proxy) {
    std::string environment;
    for (const char* entry = ::GetEnvironmentStringsA(); *entry != '\0';
         entry += std::strlen(entry) + 1) {
        const std::string variable = entry;
        if (!variable.starts_with("http_proxy=") && !variable.starts_with("no_proxy=")) {
            environment += variable + '\0';
        }
    }
    environment += "http_proxy=http://" + proxy + '\0';
    environment += '\0';
    return environment;
}

}  // namespace quorvel::test
