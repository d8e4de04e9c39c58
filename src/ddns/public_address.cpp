// The connectivity test and the IP-echo request, run once on the UI thread before the window shows.
#include "ddns/public_address.h"

#include <algorithm>

#include "app/public_ip.h"
#include "ddns/ip_address.h"
#include "ddns/update_answer.h"
#include "platform/connectivity.h"
#include "platform/message_box.h"

namespace quorvel {

int isInternetConnected(const DdnsEndpoints& endpoints) {
    if (!systemReportsConnection()) {
        return 0;
    }
    return httpProbe("http://" + endpoints.probe, endpoints.timeouts) ? 1 : 0;
}

namespace {

HttpRequest echoRequest(const DdnsEndpoints& endpoints) {
    HttpRequest echo;
    echo.url = "http://" + endpoints.ipEcho + IP_ECHO_PATH;
    echo.timeouts = endpoints.timeouts;
    echo.maxBodySize = kMaxEchoSize;
    return echo;
}

}  // namespace

PublicAddress lookUpPublicAddress(const DdnsEndpoints& endpoints, const Text& userAgent) {
    HttpRequest request = echoRequest(endpoints);
    request.userAgent = userAgent;
    const HttpResponse response = httpGet(request);
    PublicAddress result;
    result.failure = response.failure;
    constexpr int kOk = 200;
    // A captive portal or a redirect away answers with pages, not with the caller's address.
    if (response.status == kOk && cameFromHostOf(response, request.url)) {
        result.address = publicAddressIn(bytesToText(response.body));
    }
    return result;
}

HttpTimeouts startupTimeouts(const HttpTimeouts& timeouts) {
    return {std::min(timeouts.connectSeconds, kStartupWholeSeconds),
            std::min(timeouts.silenceSeconds, kStartupSilenceSeconds),
            std::min(timeouts.wholeSeconds, kStartupWholeSeconds)};
}

void lookUpPublicIp(const DdnsEndpoints& endpoints) {
    // The window waits for these two: whatever their peers do, it shows within a few seconds.
    DdnsEndpoints startup = endpoints;
    startup.timeouts = startupTimeouts(endpoints.timeouts);
    if (isInternetConnected(startup) == 1) {
        // The window shows the address in the status of rows without an IP: only an address will
        // do there, never the page of a portal that stands in the echo's place.
        publicIpText = lookUpPublicAddress(startup, startup.userAgent).address.value_or(Text());
    } else {
        showMessageBox(kOfflineMessage, "", MessageIcon::Error);
    }
}

}  // namespace quorvel
