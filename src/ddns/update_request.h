// One update request for one account, and the provider's answer turned into a status text.
#pragma once

#include <stop_token>

#include "ddns/endpoints.h"
#include "ddns/status_text.h"
#include "ddns/update_answer.h"
#include "platform/text.h"

namespace quorvel {

// "http://host/dyndns/update?system=dyndns&hostname=domain&myip=ip&wildcard=OFF", nothing trimmed
// or escaped; an empty IP still sends "myip" with an empty value. The user name and password go
// to the fetch apart from it, so that whatever they hold reaches the host as typed.
Text updateUrl(const Text& domain, const Text& ip, const Text& host = UPDATE_HOST);

// Sends one update introduced by the user agent given, and reads what came of it.
UpdateAnswer sendUpdate(const Text& userName, const Text& password, const Text& domain,
                        const Text& ip, const DdnsEndpoints& endpoints, const Text& userAgent,
                        std::stop_token stop = {});

// Sends one update as the window does, introduced by the endpoints' agent, and returns the status
// text of the typed answer (statusTextOf): a stop requested before or during the fetch gives the
// text of an aborted request.
Text updateHost(const Text& userName, const Text& password, const Text& domain, const Text& ip,
                const DdnsEndpoints& endpoints = {}, std::stop_token stop = {});

}  // namespace quorvel
