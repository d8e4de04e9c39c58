// Taking URLs apart for the HTTP fetch: the parts, the canonical target, the limits, every URL
// that must not be fetched at all, the URL without its user information, and the escaping that
// hides two-byte characters.
#include "platform/url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

namespace quorvel {

// Lets a failed comparison print the parts instead of their bytes.
void PrintTo(const UrlParts& parts, std::ostream* out) {
    *out << "{" << parts.scheme << " | " << parts.host << " | " << parts.port << " | "
         << parts.userName << " | " << parts.password << " | " << parts.hasUserInfo << " | "
         << parts.target << "}";
}

bool operator==(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port &&
           a.userName == b.userName && a.password == b.password && a.hasUserInfo == b.hasUserInfo &&
           a.target == b.target;
}

namespace {

struct SplitCase {
    const char* name;
    Text url;
    UrlParts expected;
};

TEST(SplitUrl, TakesAcceptedUrlsApart) {
    const SplitCase cases[] = {
        {"typical update",
         "http://user:pass@members.example.org/dyndns/update?system=dyndns&hostname=h&myip=&"
         "wildcard=OFF",
         {"http", "members.example.org", 80, "user", "pass", true,
          "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF"}},
        {"no user-info",
         "http://example.org/dyndns/getip",
         {"http", "example.org", 80, "", "", false, "/dyndns/getip"}},
        {"bare host gets the root",
         "http://example.org",
         {"http", "example.org", 80, "", "", false, "/"}},
        {"own port", "http://127.0.0.1:8080/x", {"http", "127.0.0.1", 8080, "", "", false, "/x"}},
        {"port and user-info",
         "http://u:p@127.0.0.1:65535/x",
         {"http", "127.0.0.1", 65535, "u", "p", true, "/x"}},
        {"empty port is the default",
         "http://example.org:/x",
         {"http", "example.org", 80, "", "", false, "/x"}},
        {"https default port",
         "https://example.org/",
         {"https", "example.org", 443, "", "", false, "/"}},
        {"scheme in capitals",
         "HTTP://Example.org/A",
         {"http", "Example.org", 80, "", "", false, "/A"}},
        {"ipv6 literal keeps its colons",
         "http://[::1]:81/",
         {"http", "[::1]", 81, "", "", false, "/"}},
        {"ipv6 literal without port", "http://[::1]/", {"http", "[::1]", 80, "", "", false, "/"}},
        // The user-info ends at the last "@", the user name at its first ":".
        {"password with colon and at",
         "http://user:pa:ss@x@example.org/",
         {"http", "example.org", 80, "user", "pa:ss@x", true, "/"}},
        {"user name with at",
         "http://us@er:pass@example.org/",
         {"http", "example.org", 80, "us@er", "pass", true, "/"}},
        {"user name without password",
         "http://user@example.org/",
         {"http", "example.org", 80, "user", "", true, "/"}},
        {"empty user-info",
         "http://:@example.org/",
         {"http", "example.org", 80, "", "", true, "/"}},
        {"hash in the password stays there",
         "http://u:p#w@example.org/a#b",
         {"http", "example.org", 80, "u", "p#w", true, "/a"}},
        {"user-info bytes pass raw",
         "http://\xD3\xC3\xBB\xA7 x:\xC3\xDC\xC2\xEB@example.org/",
         {"http", "example.org", 80, "\xD3\xC3\xBB\xA7 x", "\xC3\xDC\xC2\xEB", true, "/"}},
        // The target: cut at "#", dot segments gone, spaces as %20, everything else raw.
        {"hash cuts the query",
         "http://h/u?hostname=a#b&wildcard=OFF",
         {"http", "h", 80, "", "", false, "/u?hostname=a"}},
        {"hash cuts the path", "http://h/a#b?c", {"http", "h", 80, "", "", false, "/a"}},
        {"dot segments", "http://h/a/./b/../c", {"http", "h", 80, "", "", false, "/a/c"}},
        {"dot segment at the end", "http://h/a/b/..", {"http", "h", 80, "", "", false, "/a/"}},
        {"dots above the root", "http://h/../../x", {"http", "h", 80, "", "", false, "/x"}},
        {"dots in the query stay",
         "http://h/a/../b?x=/./../y",
         {"http", "h", 80, "", "", false, "/b?x=/./../y"}},
        {"spaces", "http://h/a b?c d&e= ", {"http", "h", 80, "", "", false, "/a%20b?c%20d&e=%20"}},
        {"high bytes and reserved characters raw",
         "http://h/u?hostname=\xB2\xE2&=%41\xFF",
         {"http", "h", 80, "", "", false, "/u?hostname=\xB2\xE2&=%41\xFF"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UrlParts> parts = splitUrl(c.url);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(*parts, c.expected);
    }
}

TEST(SplitUrl, RefusesWhatMustNotBeFetched) {
    const struct {
        const char* name;
        Text url;
    } cases[] = {
        {"empty", ""},
        {"no scheme", "example.org/x"},
        {"ftp", "ftp://example.org/x"},
        {"file", "file:///etc/passwd"},
        {"empty host", "http:///x"},
        {"empty host after user-info", "http://u:p@/x"},
        {"port zero", "http://h:0/"},
        {"port too big", "http://h:65536/"},
        {"port negative", "http://h:-1/"},
        {"port with letters", "http://h:8o/"},
        {"port with a space", "http://h:80 /"},
        {"line feed in the target", "http://h/a\nb"},
        {"carriage return in the target", "http://h/a\rHost: x"},
        {"line feed in the password", "http://u:p\nw@h/"},
        {"carriage return in the user name", "http://u\r:p@h/"},
        {"byte 0x01 in the host", "http://h\x01x/"},
        {"byte 0x7F in the query", "http://h/?a=\x7F"},
        {"tab", "http://h/\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(splitUrl(c.url).has_value());
    }
}

// Each limit counts a terminating zero: one byte under it is the longest part that is fetched.
TEST(SplitUrl, EachPartIsFetchedJustUnderItsLimitAndNotAtIt) {
    const auto hostOf = [](std::size_t n) { return "http://" + Text(n, 'h') + "/"; };
    const auto targetOf = [](std::size_t n) { return "http://h/" + Text(n - 1, 't'); };
    const auto userOf = [](std::size_t n) { return "http://" + Text(n, 'u') + ":p@h/"; };
    const auto passwordOf = [](std::size_t n) { return "http://u:" + Text(n, 'p') + "@h/"; };
    const struct {
        const char* name;
        Text (*url)(std::size_t);
        Text UrlParts::*part;
        std::size_t limit;
    } cases[] = {
        {"host", +hostOf, &UrlParts::host, 256},
        {"target", +targetOf, &UrlParts::target, 2048},
        {"user name", +userOf, &UrlParts::userName, 128},
        {"password", +passwordOf, &UrlParts::password, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UrlParts> under = splitUrl(c.url(c.limit - 1));
        ASSERT_TRUE(under.has_value());
        EXPECT_EQ(((*under).*(c.part)).size(), c.limit - 1);  // the part arrives whole
        EXPECT_FALSE(splitUrl(c.url(c.limit)).has_value());
        EXPECT_FALSE(splitUrl(c.url(c.limit + 1000)).has_value());
    }
}

// Credentials given apart from the URL take the place of its user information, whatever they
// hold; only their limits and control bytes keep a URL from being fetched.
TEST(SplitUrlWithCredentials, GivesTheCredentialsAsTheyAreOrRefusesThem) {
    const Text target = "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF";
    const struct {
        const char* name;
        Text url;
        Credentials credentials;
        std::optional<UrlParts> expected;
    } cases[] = {
        {"separators of a URL",
         "http://members.example.org" + target,
         {"u/10?#\\", "p/w@x:y#z?"},
         UrlParts{"http", "members.example.org", 80, "u/10?#\\", "p/w@x:y#z?", true, target}},
        {"empty texts still present themselves",
         "http://members.example.org" + target,
         {"", ""},
         UrlParts{"http", "members.example.org", 80, "", "", true, target}},
        {"in place of the URL's own",
         "http://old:secret@members.example.org:8080" + target,
         {"new", "pw"},
         UrlParts{"http", "members.example.org", 8080, "new", "pw", true, target}},
        {"user name just under its limit",
         "http://h/",
         {Text(127, 'u'), "p"},
         UrlParts{"http", "h", 80, Text(127, 'u'), "p", true, "/"}},
        {"user name at its limit", "http://h/", {Text(128, 'u'), "p"}, std::nullopt},
        {"password at its limit", "http://h/", {"u", Text(128, 'p')}, std::nullopt},
        {"line feed in the user name", "http://h/", {"u\nX-Injected: 1", "p"}, std::nullopt},
        {"carriage return in the password", "http://h/", {"u", "p\r"}, std::nullopt},
        {"a URL that is refused stays refused", "ftp://h/", {"u", "p"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitUrl(c.url, c.credentials), c.expected);
    }
    // Without credentials apart, the URL's own user information stands.
    EXPECT_EQ(splitUrl("http://a:b@h/", std::nullopt), splitUrl("http://a:b@h/"));
}

TEST(WithoutUserInfo, DropsTheUserInformationUpToTheLastAtOfTheAuthority) {
    const struct {
        const char* name;
        Text url;
        Text expected;
    } cases[] = {
        {"user and password", "http://user:pass@h:8080/x?a=b", "http://h:8080/x?a=b"},
        {"at and colon in the password", "http://u:pa:ss@x@h/", "http://h/"},
        {"at in the path stays", "http://h/a@b?c=d@e", "http://h/a@b?c=d@e"},
        {"at in the path after user-info", "http://u@h/a@b", "http://h/a@b"},
        {"empty user-info", "http://@h/", "http://h/"},
        {"no path", "https://u:p@h", "https://h"},
        {"none", "http://h/x", "http://h/x"},
        {"two-byte characters", "http://\xD3\xC3:\xC3\xDC@h/\xB2\xE2", "http://h/\xB2\xE2"},
        {"no scheme separator", "u:p@h/x", "u:p@h/x"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutUserInfo(c.url), c.expected);
    }
}

// Both bytes of a two-byte character go as %XX even where the second is ASCII, and so does every
// "%", so that turning every %XX back restores the URL exactly.
TEST(TwoByteCharacters, AreHiddenInAsciiAndRevealedExactly) {
    const struct {
        const char* name;
        Text url;
        Text hidden;
    } cases[] = {
        {"ASCII stays", "http://h/u?a=b&c=d#e", "http://h/u?a=b&c=d#e"},
        {"two-byte characters", "http://h/u?hostname=\xB2\xE2\xCA\xD4",
         "http://h/u?hostname=%B2%E2%CA%D4"},
        {"second byte in ASCII", "/\x95\x5C\x81@x", "/%95%5C%81%40x"},
        {"per cent signs", "/a%20b%", "/a%2520b%25"},
        {"lead byte at the end", "/a\xB2", "/a%B2"},
        {"byte 0xFF and 0x80", "\xFF\x80\x80", "%FF%80%80"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Text hidden = hideTwoByteCharacters(c.url);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(),
                                [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
        EXPECT_EQ(revealTwoByteCharacters(hidden), c.url);
    }
}

// Every well-formed %XX, in either case, becomes its byte; anything else stays as it is.
TEST(TwoByteCharacters, RevealingTurnsEveryEscapeBackAndLeavesTheRest) {
    const struct {
        const char* name;
        Text hidden;
        Text revealed;
    } cases[] = {
        {"upper and lower case", "%b2%E2%cA%d4", "\xB2\xE2\xCA\xD4"},
        {"ASCII escapes too", "/a%20b%41", "/a bA"},
        {"not hexadecimal", "%G1%1G%%", "%G1%1G%%"},
        {"cut short at the end", "/a%4", "/a%4"},
        {"single per cent at the end", "/a%", "/a%"},
        {"escaped per cent is not read twice", "%2541", "%41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(revealTwoByteCharacters(c.hidden), c.revealed);
    }
}

}  // namespace
}  // namespace quorvel
