// One update request for one account, and the provider's answer turned into a status message.
#pragma once

#include <stop_token>

#include "ddns/endpoints.h"
#include "ddns/update_answer.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kStatusInSync[] = "域名IP和你外网IP已同步!";
inline constexpr char kStatusUpdated[] = "更新成功!";
inline constexpr char kStatusFailed[] = "用户名或密码出错,请检查!";

// "http://host/dyndns/update?system=dyndns&hostname=domain&myip=ip&wildcard=OFF", nothing trimmed
// or escaped; an empty IP still sends "myip" with an empty value. The user name and password go
// to the fetch apart from it, so that whatever they hold reaches the host as typed.
Text updateUrl(const Text& domain, const Text& ip, const Text& host = UPDATE_HOST);

// "nochg" anywhere wins, then "good"; anything else, an empty body included, is the failure.
Text verdictOf(const Text& body);

// Sends one update introduced by the user agent given, and reads what came of it.
UpdateAnswer sendUpdate(const Text& userName, const Text& password, const Text& domain,
                        const Text& ip, const DdnsEndpoints& endpoints, const Text& userAgent,
                        std::stop_token stop = {});

// Sends one update as the window does and returns its status message, by the body alone; a failed
// fetch gives the failure message, and so does a stop requested before or during the fetch.
Text updateHost(const Text& userName, const Text& password, const Text& domain, const Text& ip,
                const DdnsEndpoints& endpoints = {}, std::stop_token stop = {});

}  // namespace quorvel
