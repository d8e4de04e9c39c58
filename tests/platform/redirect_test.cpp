// Following redirects by hand: which statuses redirect, where each form of Location leads from the
// request it answered, and where the first request's credentials may go along.
#include "platform/redirect.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

Destination at(bool secure, const Text& host, int port, const Text& target = "/") {
    Destination destination;
    destination.secure = secure;
    destination.host = host;
    destination.port = port;
    destination.target = target;
    return destination;
}

TEST(RedirectStatus, OnlyTheFiveRedirectingStatusesSendTheClientOn) {
    const struct {
        int status;
        bool redirects;
    } cases[] = {
        {301, true},  {302, true},  {303, true},  {307, true},  {308, true},
        {0, false},   {200, false}, {300, false}, {304, false}, {305, false},
        {306, false}, {309, false}, {401, false}, {500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(isRedirectStatus(c.status), c.redirects);
    }
}

TEST(ResolveLocation, LeadsEachFormOfLocationFromTheRequestItAnswered) {
    const Destination page = at(false, "members.example.org", 80, "/dyndns/update?hostname=h");
    const struct {
        const char* name;
        Destination from;
        Text location;
        Text url;
    } cases[] = {
        {"absolute URL as it is", page, "http://other.example/x?y#z", "http://other.example/x?y#z"},
        {"absolute https URL", page, "https://other.example", "https://other.example"},
        {"scheme in capitals", page, "HTTPS://Other.example/", "HTTPS://Other.example/"},
        {"another scheme is a relative path", page, "ftp://other.example/",
         "http://members.example.org:80/dyndns/ftp://other.example/"},
        {"scheme-relative takes the request's scheme", at(true, "a.example", 8443), "//b.example/x",
         "https://b.example/x"},
        {"absolute path at the origin, port named", page, "/login?next=1",
         "http://members.example.org:80/login?next=1"},
        {"query on the request's path", page, "?hostname=g",
         "http://members.example.org:80/dyndns/update?hostname=g"},
        {"relative path beside the last slash", page, "again",
         "http://members.example.org:80/dyndns/again"},
        {"relative path from the root", at(false, "h", 8080, "/?a=/b/c"), "x", "http://h:8080/x"},
        {"dot segments left to the next split", page, "../up",
         "http://members.example.org:80/dyndns/../up"},
        {"IPv6 address in brackets", at(true, "::1", 443, "/a/b"), "/c", "https://[::1]:443/c"},
        {"empty location is the request's directory", page, "",
         "http://members.example.org:80/dyndns/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveLocation(c.from, c.location), c.url);
    }
}

TEST(RedirectCredentials, GoOnlyToTheFirstRequestsSchemeHostAndPort) {
    Destination first = at(false, "Members.Example.org", 80, "/update");
    first.hasUserInfo = true;
    first.userName = "user";
    first.password = "pa:ss@x";
    Destination own = at(false, "members.example.org", 80);
    own.hasUserInfo = true;
    own.userName = "other";
    own.password = "secret";
    const struct {
        const char* name;
        Destination next;
        bool carried;  // the next request sends credentials
        Text userName;
        Text password;
    } cases[] = {
        {"same origin, path elsewhere", at(false, "members.example.org", 80, "/elsewhere"), true,
         "user", "pa:ss@x"},
        {"host in another case", at(false, "MEMBERS.EXAMPLE.ORG", 80), true, "user", "pa:ss@x"},
        {"another host", at(false, "evil.example", 80), false, "", ""},
        {"a host that only starts alike", at(false, "members.example.org.evil", 80), false, "", ""},
        {"another port", at(false, "members.example.org", 8080), false, "", ""},
        {"https", at(true, "members.example.org", 80), false, "", ""},
        {"the URL's own credentials stand", own, true, "other", "secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Destination next = withCredentialsFrom(first, c.next);
        EXPECT_EQ(next.userName, c.userName);
        EXPECT_EQ(next.password, c.password);
        EXPECT_EQ(next.hasUserInfo, c.carried);
        EXPECT_EQ(next.host, c.next.host);
        EXPECT_EQ(next.target, c.next.target);
    }
    // A first request without credentials lends none, even at its own origin.
    Destination anonymous = at(false, "members.example.org", 80, "/update");
    EXPECT_FALSE(withCredentialsFrom(anonymous, at(false, "members.example.org", 80)).hasUserInfo);
}

}  // namespace
}  // namespace quorvel
