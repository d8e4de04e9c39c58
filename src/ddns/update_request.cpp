// The update URL, the fetch, and the status text of its answer.
#include "ddns/update_request.h"

namespace quorvel {

Text programUserAgent() {
    return Text("Quorvel/") + QUORVEL_VERSION;
}

Text updateUrl(const Text& domain, const Text& ip, const Text& host) {
    return "http://" + host + "/dyndns/update?system=dyndns&hostname=" + domain + "&myip=" + ip +
           "&wildcard=OFF";
}

UpdateAnswer sendUpdate(const Text& userName, const Text& password, const Text& domain,
                        const Text& ip, const DdnsEndpoints& endpoints, const Text& userAgent,
                        std::stop_token stop) {
    HttpRequest request;
    // The host comes from endpoints.update, so the endpoints pick the server; the user name and
    // password stay out of the URL and travel in request.credentials.
    request.url = updateUrl(domain, ip, endpoints.update);
    request.userAgent = userAgent;
    request.credentials = Credentials{userName, password};
    request.timeouts = endpoints.timeouts;
    // The caller's token is moved into the request, so a stop requested on its source reaches the
    // fetch.
    request.stop = std::move(stop);
    return readUpdateAnswer(httpGet(request), request.url);
}

Text updateHost(const Text& userName, const Text& password, const Text& domain, const Text& ip,
                const DdnsEndpoints& endpoints, std::stop_token stop) {
    // Uses the endpoints' own agent, unlike sendUpdate, which takes whatever agent its caller
    // gives.
    return statusTextOf(sendUpdate(userName, password, domain, ip, endpoints, endpoints.userAgent,
                                   std::move(stop)));
}

}  // namespace quorvel
