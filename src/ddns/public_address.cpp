// The connectivity test and the IP-echo request, run once on the UI thread before the window shows.
#include "ddns/public_address.h"

#include "app/public_ip.h"
#include "platform/connectivity.h"
#include "platform/message_box.h"

namespace quorvel {

int isInternetConnected(const DdnsEndpoints& endpoints) {
    if (!systemReportsConnection()) {
        return 0;
    }
    return httpProbe("http://" + endpoints.probe, endpoints.timeouts) ? 1 : 0;
}

Text fetchPublicIpText(const DdnsEndpoints& endpoints) {
    HttpRequest echo;
    echo.url = "http://" + endpoints.ipEcho + "/dyndns/getip";
    echo.timeouts = endpoints.timeouts;
    echo.maxBodySize = kMaxEchoSize;
    return bytesToText(httpGetBytes(echo));
}

void lookUpPublicIp(const DdnsEndpoints& endpoints) {
    if (isInternetConnected(endpoints) == 1) {
        publicIpText = fetchPublicIpText(endpoints);
    } else {
        showMessageBox(kOfflineMessage, "", MessageIcon::Error);
    }
}

}  // namespace quorvel
