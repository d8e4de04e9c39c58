// The HTTP fetch facility on its own: whole bodies with their zero bytes, the shared client
// instance under concurrent first use, the process-wide abort and a request's own stop, and peers
// that never stop sending (tried in a child process, so that a fetch that never ends fails the
// test instead of stalling it).
#include "platform/http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <stop_token>
#include <thread>

#include "ddns/ddns_test_support.h"
#include "support/loopback_http_server.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(HttpGetBytes, ReturnsTheWholeBodyWithItsZeroBytes) {
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); i += 7) {
        large[i] = static_cast<char>('a' + i % 26);
    }
    const struct {
        const char* name;
        std::string body;
        bool withContentLength;
    } cases[] = {
        {"zero bytes inside", "ab\0cd\0\0ef"s, true},
        {"zero bytes inside, no Content-Length", "\0\0ab\0"s, false},
        {"only a zero byte", "\0"s, true},
        {"larger than one chunk", large, true},
        {"larger than one chunk, no Content-Length", large, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer server;
        server.answerAlways(test::httpReply(200, c.body, c.withContentLength));
        EXPECT_EQ(httpGetBytes("http://" + server.hostPort() + "/x"), bytesOf(c.body));
    }
}

TEST(HttpGetBytes, YieldsNothingForAnEmptyOrUnusableUrl) {
    test::LoopbackHttpServer server;
    for (const Text& url : {""s, "http://"s, "ftp://" + server.hostPort() + "/",
                            "http://" + server.hostPort() + "/a\nb"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(httpGetBytes(url).empty());
    }
    EXPECT_TRUE(server.requests().empty());
}

// Each test runs in its own process under ctest, so these are the process's first fetches.
TEST(HttpGetBytes, ThreadsThatFetchFirstTogetherAllSucceed) {
    test::LoopbackHttpServer server;
    server.answer([](const std::string& request) {
        return test::httpReply(200, "body of " + test::requestLine(request));
    });
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<Bytes> bodies(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            bodies[static_cast<std::size_t>(i)] =
                httpGetBytes("http://" + server.hostPort() + "/t" + std::to_string(i));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(bodies[static_cast<std::size_t>(i)],
                  bytesOf("body of GET /t" + std::to_string(i) + " HTTP/1.0"));
    }
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kThreads));
}

bool startsWith(const Bytes& body, const std::string& start) {
    return body.size() >= start.size() && std::equal(start.begin(), start.end(), body.begin());
}

// What a fetch in a child gave: its size, and whether it starts with the expected bytes.
std::string describeBody(const Bytes& body, const std::string& start) {
    return std::to_string(body.size()) +
           (startsWith(body, start) ? " bytes, as sent" : " bytes, not as sent");
}

// All cases run in one child: on Windows a child runs the whole test again up to its first
// child body.
TEST(HttpGetBytes, KeepsAnEndlessBodyUpToItsLimitAndEndsTheTransfer) {
    const std::size_t limits[] = {kMaxBodySize, 1000, 1};
    const test::ChildOutcome outcome = test::runInChild([&limits] {
        std::string report;
        for (const std::size_t limit : limits) {
            test::LoopbackHttpServer server;
            server.answerAlways(test::endlessReply("good 127.0.0.1\n", std::string(4096, 'x')));
            HttpRequest request = requestFor("http://" + server.hostPort() + "/endless", {});
            request.maxBodySize = limit;
            // Once the client has gone, the server's next sends fail and it stops by itself.
            const Bytes body = httpGetBytes(request);
            report += describeBody(body, std::string("good 127.0.0.1\n").substr(0, limit)) + ";";
        }
        return report;
    });
    ASSERT_TRUE(outcome.finished) << "the fetch of an endless body did not end: "
                                  << outcome.failure;
    EXPECT_EQ(outcome.report, std::to_string(kMaxBodySize) +
                                  " bytes, as sent;1000 bytes, as sent;1 bytes, as sent;");
}

// A peer that sends a byte now and then, never falling silent long enough for the silence
// time-out, is cut off by the limit on the whole exchange, keeping what arrived.
TEST(HttpGetBytes, ASlowDripEndsAtTheLimitOfTheWholeExchange) {
    const test::ChildOutcome outcome = test::runInChild([] {
        test::LoopbackHttpServer server;
        server.answerAlways(test::endlessReply("good", "x", std::chrono::milliseconds(200)));
        const Bytes body =
            httpGetBytes("http://" + server.hostPort() + "/drip", HttpTimeouts{5, 2, 2});
        // A byte every 200 ms for about 2 s: a few dozen bytes at most.
        return std::string(body.size() < 1000 ? "cut off" : "not cut off") +
               (startsWith(body, "good") ? ", start kept" : ", start lost");
    });
    ASSERT_TRUE(outcome.finished) << "the dripping fetch did not end: " << outcome.failure;
    EXPECT_EQ(outcome.report, "cut off, start kept");
}

// Header lines without end never reach a body: the fetch ends with nothing. libcurl stops at its
// own limit on the headers' size; Wine's WinINet reads them inside HttpSendRequestA until the
// caller leaves it at the limit on the whole exchange.
TEST(HttpGetBytes, EndlessHeadersEndTheFetchWithNothing) {
    const test::ChildOutcome outcome = test::runInChild([] {
        test::LoopbackHttpServer server;
        test::Reply reply{"HTTP/1.0 200 OK\r\n"};
        reply.endless = "X-Filler: " + std::string(200, 'h') + "\r\n";
        server.answerAlways(reply);
        const Text url = "http://" + server.hostPort() + "/headers";
        return describeBody(httpGetBytes(url, HttpTimeouts{5, 2, 3}), "");
    });
    ASSERT_TRUE(outcome.finished) << "the fetch of endless headers did not end: "
                                  << outcome.failure;
    EXPECT_EQ(outcome.report, "0 bytes, as sent");
}

TEST(HttpGetBytes, AStopBeforeTheFetchSendsNothing) {
    test::LoopbackHttpServer server;
    std::stop_source stop;
    stop.request_stop();
    HttpRequest request = requestFor("http://" + server.hostPort() + "/stopped", {});
    request.stop = stop.get_token();
    EXPECT_TRUE(httpGetBytes(request).empty());
    // A fetch after it, without a stop, goes out as usual: the stop was the request's own.
    EXPECT_FALSE(httpGetBytes("http://" + server.hostPort() + "/later").empty());
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(test::requestLine(requests[0]), "GET /later HTTP/1.0");
}

TEST(HttpGetBytes, AStopEndsAFetchThatWaitsForItsAnswer) {
    const test::ChildOutcome outcome = test::runInChild([] {
        test::LoopbackHttpServer server;
        server.answerAlways(test::silence());
        std::stop_source stop;
        HttpRequest request = requestFor("http://" + server.hostPort() + "/hang", {600, 600, 600});
        request.stop = stop.get_token();
        Bytes body{'-'};
        std::thread fetcher([&] { body = httpGetBytes(request); });
        if (!server.waitForRequests(1)) {
            fetcher.detach();
            return "the request never arrived"s;
        }
        stop.request_stop();
        fetcher.join();
        return body.empty() ? "ended empty"s : "ended with bytes"s;
    });
    ASSERT_TRUE(outcome.finished) << "the stopped fetch did not return: " << outcome.failure;
    EXPECT_EQ(outcome.report, "ended empty");
}

// What a fetch tells of its end: how it failed before any response, or the final response's
// status and the host and port it came from, whatever the status.
TEST(HttpGet, TellsTheStatusHostAndBodyOfTheFinalResponse) {
    test::LoopbackHttpServer elsewhere;
    elsewhere.answerAlways(test::httpReply(200, "Have a good stay!"));
    const std::string movedAway =
        "HTTP/1.0 302 Found\r\nLocation: http://" + elsewhere.hostPort() + "/portal\r\n\r\n";
    const struct {
        const char* name;
        test::Reply reply;
        int status;
        bool atElsewhere;
        std::string body;
    } cases[] = {
        {"ok", test::httpReply(200, "good 192.0.2.1"), 200, false, "good 192.0.2.1"},
        {"refused login", test::httpReply(401, "badauth"), 401, false, "badauth"},
        {"server error", test::httpReply(500, "interror"), 500, false, "interror"},
        {"unavailable, no length", test::httpReply(503, "goodput exceeded", false), 503, false,
         "goodput exceeded"},
        {"redirected elsewhere", test::Reply{movedAway}, 200, true, "Have a good stay!"},
        {"redirect without a Location", test::httpReply(302, "moved"), 302, false, "moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer server;
        server.answerAlways(c.reply);
        const HttpResponse response = httpGet(requestFor("http://" + server.hostPort() + "/u", {}));
        EXPECT_EQ(response.failure, HttpFailure::None);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.host, "127.0.0.1");
        EXPECT_EQ(response.port, c.atElsewhere ? elsewhere.port() : server.port());
        EXPECT_EQ(response.body, bytesOf(c.body));
    }
}

TEST(HttpGet, TellsWhyNoResponseArrived) {
    test::RefusedPort refused;
    test::LoopbackHttpServer silent;
    silent.answerAlways(test::silence());
    test::LoopbackHttpServer loop;
    loop.answer([&loop](const std::string&) {
        return test::Reply{"HTTP/1.0 302 Found\r\nLocation: http://" + loop.hostPort() +
                           "/again\r\n\r\n"};
    });
    const struct {
        const char* name;
        Text url;
        HttpFailure failure;
    } cases[] = {
        {"refused", "http://" + refused.hostPort() + "/u", HttpFailure::NotConnected},
        {"unknown name", "http://quorvel-test.invalid/u", HttpFailure::NotResolved},
        {"silent peer", "http://" + silent.hostPort() + "/u", HttpFailure::TimedOut},
        {"redirect loop", "http://" + loop.hostPort() + "/u", HttpFailure::Failed},
        {"unusable URL", "ftp://" + silent.hostPort() + "/u", HttpFailure::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse response = httpGet(requestFor(c.url, HttpTimeouts{5, 1, 5}));
        EXPECT_EQ(response.failure, c.failure);
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
    }
}

// A peer that closes without a word gives no response (Wine's WinINet counts the request as
// sent), and an agent text with a line break, which the clients would split into headers of its
// own, is never sent.
TEST(HttpGet, FailsWithoutAStatusLineOrWithAnAgentThatWouldAddHeaders) {
    const struct {
        const char* name;
        test::Reply reply;
        Text userAgent;
        std::size_t requests;
    } cases[] = {
        {"closed without an answer", test::Reply{"", false, 0}, kHttpUserAgent, 1},
        {"an agent with CR LF", test::httpReply(200, "good"), "Quorvel\r\nX-Injected: 1", 0},
        {"an agent with a lone LF", test::httpReply(200, "good"), "Quorvel\nX-Injected: 1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer server;
        server.answerAlways(c.reply);
        HttpRequest request = requestFor("http://" + server.hostPort() + "/x", {});
        request.userAgent = c.userAgent;
        const HttpResponse response = httpGet(request);
        EXPECT_EQ(response.failure, HttpFailure::Failed);
        EXPECT_EQ(response.status, 0);
        EXPECT_TRUE(response.body.empty());
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

TEST(HttpGet, AStoppedFetchSaysItWasAborted) {
    test::LoopbackHttpServer server;
    server.answerAlways(test::silence());
    std::stop_source stop;
    HttpRequest request = requestFor("http://" + server.hostPort() + "/hang", {600, 600, 600});
    request.stop = stop.get_token();
    HttpResponse response;
    std::thread fetcher([&] { response = httpGet(request); });
    ASSERT_TRUE(server.waitForRequests(1));
    stop.request_stop();
    fetcher.join();
    EXPECT_EQ(response.failure, HttpFailure::Aborted);

    stop = std::stop_source();
    stop.request_stop();
    request.stop = stop.get_token();
    EXPECT_EQ(httpGet(request).failure, HttpFailure::Aborted);
    EXPECT_EQ(server.requests().size(), 1u);  // a stop before the fetch sends nothing
}

TEST(HttpGet, IntroducesItselfAsTheRequestSays) {
    test::LoopbackHttpServer server;
    HttpRequest request = requestFor("http://" + server.hostPort() + "/a", {});
    ASSERT_EQ(httpGet(request).failure, HttpFailure::None);
    request.userAgent = "Quorvel/9.8";
    ASSERT_EQ(httpGet(request).failure, HttpFailure::None);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(test::headerValue(requests[0], "User-Agent"), std::string(kHttpUserAgent));
    EXPECT_EQ(test::headerValue(requests[1], "User-Agent"), "Quorvel/9.8");
}

// The abort is permanent for the whole process, so it is tried in a child.
TEST(AbortAllHttpFetches, EndsAHangingFetchAndRefusesLaterOnes) {
    const test::ChildOutcome outcome = test::runInChild(
        [] {
            test::LoopbackHttpServer server;
            server.answerAlways(test::silence());
            std::atomic<bool> returned{false};
            Bytes body;
            // Time-outs far beyond the child's limit: only the abort can end this fetch in time.
            std::thread fetcher([&] {
                body =
                    httpGetBytes("http://" + server.hostPort() + "/hang", HttpTimeouts{600, 600});
                returned = true;
            });
            if (!server.waitForRequests(1)) {
                fetcher.detach();
                return "the request never arrived"s;
            }
            const bool returnedBeforeAbort = returned.load();
            abortAllHttpFetches();
            fetcher.join();
            test::LoopbackHttpServer later;
            const Bytes laterBody = httpGetBytes("http://" + later.hostPort() + "/after");
            std::string report;
            report += returnedBeforeAbort ? "returned before the abort;" : "";
            report += body.empty() ? "" : "hanging fetch yielded bytes;";
            report += laterBody.empty() ? "" : "later fetch yielded bytes;";
            report += later.requests().empty() ? "" : "later fetch reached the server;";
            return report.empty() ? "ok"s : report;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(outcome.finished) << "the aborted fetch did not return: " << outcome.failure;
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.report, "ok");
}

}  // namespace
}  // namespace quorvel
