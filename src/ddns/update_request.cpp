// The update URL, the fetch, and the verdict on the body.
#include "ddns/update_request.h"

namespace quorvel {

Text updateUrl(const Text& domain, const Text& ip, const Text& host) {
    return "http://" + host + "/dyndns/update?system=dyndns&hostname=" + domain + "&myip=" + ip +
           "&wildcard=OFF";
}

Text verdictOf(const Text& body) {
    if (findText(body, "nochg") != Text::npos) {
        return kStatusInSync;
    }
    if (findText(body, "good") != Text::npos) {
        return kStatusUpdated;
    }
    return kStatusFailed;
}

Text updateHost(const Text& userName, const Text& password, const Text& domain, const Text& ip,
                const DdnsEndpoints& endpoints, std::stop_token stop) {
    HttpRequest request;
    request.url = updateUrl(domain, ip, endpoints.update);
    request.credentials = Credentials{userName, password};
    request.timeouts = endpoints.timeouts;
    request.stop = std::move(stop);
    return verdictOf(bytesToText(httpGetBytes(request)));
}

}  // namespace quorvel
