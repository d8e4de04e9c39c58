// The IPv4 addresses of the default route's interfaces, asked of the kernel over rtnetlink: a dump
// of the IPv4 routes gives the default routes' output interfaces, a dump of the IPv4 addresses
// gives what those interfaces hold. No program is started and no file of /proc is read.
#include "platform/default_route_addresses.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

// A dump that the kernel has begun comes in at once; a second without a message means it will
// not come, and the call gives up rather than hang.
constexpr long kReceiveTimeoutMicroseconds = 1'000'000;
// The kernel fills a dump's datagrams up to about a page; 32 KiB holds any of them whole.
constexpr std::size_t kReceiveBufferSize = 32 * 1024;
// Even a router's full table stays below this; a dump that goes on past it is not read to its end.
constexpr std::size_t kMaxDumpBytes = 256 * 1024 * 1024;
// A dump that changed while it was read (NLM_F_DUMP_INTR) is asked again, a few times at most.
constexpr int kDumpTries = 3;

enum class DumpResult { Complete, Interrupted, Failed };

class RouteSocket {
  public:
    RouteSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
        if (fd_ < 0) {
            return;
        }
        timeval timeout{};
        timeout.tv_sec = kReceiveTimeoutMicroseconds / 1'000'000;
        timeout.tv_usec = kReceiveTimeoutMicroseconds % 1'000'000;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;  // nl_pid 0: the kernel picks the socket's port
        if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RouteSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    bool usable() const { return fd_ >= 0; }

    // Asks for a dump of one kind of object (RTM_GETROUTE, RTM_GETADDR) of the IPv4 family, then
    // hands each of the answer's messages to onMessage until the dump's end.
    template <typename Body, typename OnMessage>
    DumpResult dump(std::uint16_t type, const Body& body, OnMessage onMessage) {
        const std::uint32_t sequence = ++sequence_;
        if (!send(type, sequence, &body, sizeof body)) {
            return DumpResult::Failed;
        }
        return receive(sequence, onMessage);
    }

  private:
    bool send(std::uint16_t type, std::uint32_t sequence, const void* body, std::size_t size) {
        std::string request(NLMSG_SPACE(size), '\0');
        auto* header = reinterpret_cast<nlmsghdr*>(request.data());
        header->nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(size));
        header->nlmsg_type = type;
        header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        header->nlmsg_seq = sequence;
        std::memcpy(NLMSG_DATA(header), body, size);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        const ssize_t sent = ::sendto(fd_, request.data(), header->nlmsg_len, 0,
                                      reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
        return sent == static_cast<ssize_t>(header->nlmsg_len);
    }

    template <typename OnMessage>
    DumpResult receive(std::uint32_t sequence, OnMessage& onMessage) {
        bool interrupted = false;
        for (std::size_t total = 0; total < kMaxDumpBytes;) {
            sockaddr_nl sender{};
            socklen_t senderSize = sizeof sender;
            // MSG_TRUNC: the datagram's whole length, so that a cut one is noticed.
            const ssize_t got = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&sender), &senderSize);
            if (got <= 0 || static_cast<std::size_t>(got) > buffer_.size()) {
                return DumpResult::Failed;  // the timeout, an error, or a cut datagram
            }
            total += static_cast<std::size_t>(got);
            if (sender.nl_pid != 0) {
                continue;  // not from the kernel
            }
            int length = static_cast<int>(got);
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer_.data());
                 NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
                if (message->nlmsg_seq != sequence) {
                    continue;  // an answer to an earlier request that was given up
                }
                interrupted = interrupted || (message->nlmsg_flags & NLM_F_DUMP_INTR) != 0;
                if (message->nlmsg_type == NLMSG_DONE) {
                    return interrupted ? DumpResult::Interrupted : DumpResult::Complete;
                }
                if (message->nlmsg_type == NLMSG_ERROR) {
                    return DumpResult::Failed;
                }
                onMessage(*message);
            }
        }
        return DumpResult::Failed;
    }

    int fd_;
    std::uint32_t sequence_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kReceiveBufferSize);
};

// The route attributes of a message whose fixed part is Body, as (type, payload, length).
template <typename Body, typename OnAttribute>
void forEachAttribute(const nlmsghdr& message, OnAttribute onAttribute) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Body))) {
        return;
    }
    const auto* first = reinterpret_cast<const rtattr*>(
        reinterpret_cast<const char*>(NLMSG_DATA(&message)) + NLMSG_ALIGN(sizeof(Body)));
    int length = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(NLMSG_ALIGN(sizeof(Body))));
    for (auto* attribute = first; RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        onAttribute(attribute->rta_type, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
    }
}

std::uint32_t readU32(const void* payload, std::size_t size) {
    std::uint32_t value = 0;
    std::memcpy(&value, payload, std::min(size, sizeof value));
    return value;
}

constexpr unsigned kUnusableNextHop = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// One way out of the machine: an interface that a default route leaves by, and that route's
// metric (the lower, the more preferred).
struct DefaultExit {
    std::uint32_t metric = 0;
    int interfaceIndex = 0;
};

// The ways out that one route message gives when it is a usable IPv4 default route of the main
// table: its output interface, or each live next hop's of a multipath route.
void collectDefaultExits(const nlmsghdr& message, std::vector<DefaultExit>& exits) {
    if (message.nlmsg_type != RTM_NEWROUTE || message.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) {
        return;
    }
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(&message));
    if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST ||
        (route->rtm_flags & kUnusableNextHop) != 0) {
        return;
    }
    std::uint32_t table = route->rtm_table;
    std::uint32_t metric = 0;
    int outputInterface = 0;
    std::vector<int> nextHopInterfaces;
    forEachAttribute<rtmsg>(
        message, [&](unsigned short type, const void* payload, std::size_t size) {
            if (type == RTA_TABLE) {
                table = readU32(payload, size);
            } else if (type == RTA_PRIORITY) {
                metric = readU32(payload, size);
            } else if (type == RTA_OIF) {
                outputInterface = static_cast<int>(readU32(payload, size));
            } else if (type == RTA_MULTIPATH) {
                const char* at = static_cast<const char*>(payload);
                std::size_t left = size;
                while (left >= sizeof(rtnexthop)) {
                    rtnexthop hop{};
                    std::memcpy(&hop, at, sizeof hop);
                    if (hop.rtnh_len < sizeof hop || hop.rtnh_len > left) {
                        break;
                    }
                    if ((hop.rtnh_flags & kUnusableNextHop) == 0) {
                        nextHopInterfaces.push_back(hop.rtnh_ifindex);
                    }
                    const std::size_t step = std::min<std::size_t>(RTNH_ALIGN(hop.rtnh_len), left);
                    at += step;
                    left -= step;
                }
            }
        });
    if (table != RT_TABLE_MAIN) {
        return;
    }
    if (outputInterface > 0) {
        exits.push_back({metric, outputInterface});
    }
    for (int index : nextHopInterfaces) {
        exits.push_back({metric, index});
    }
}

Text dottedDecimal(const unsigned char (&bytes)[4]) {
    Text text;
    for (int i = 0; i < 4; ++i) {
        text += (i ? "." : "") + std::to_string(bytes[i]);
    }
    return text;
}

// The IPv4 address that one address message gives its interface: the local address (which
// IFA_ADDRESS is not on a point-to-point link, where it names the peer).
void collectAddress(const nlmsghdr& message, std::map<int, std::vector<Text>>& byInterface) {
    if (message.nlmsg_type != RTM_NEWADDR || message.nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) {
        return;
    }
    const auto* entry = static_cast<const ifaddrmsg*>(NLMSG_DATA(&message));
    if (entry->ifa_family != AF_INET) {
        return;
    }
    std::optional<Text> local;
    std::optional<Text> address;
    forEachAttribute<ifaddrmsg>(message,
                                [&](unsigned short type, const void* payload, std::size_t size) {
                                    if ((type != IFA_LOCAL && type != IFA_ADDRESS) || size != 4) {
                                        return;
                                    }
                                    unsigned char bytes[4];
                                    std::memcpy(bytes, payload, 4);
                                    (type == IFA_LOCAL ? local : address) = dottedDecimal(bytes);
                                });
    if (local || address) {
        byInterface[static_cast<int>(entry->ifa_index)].push_back(local ? *local : *address);
    }
}

// One reading of the tables; Interrupted when a dump changed while it was read.
DumpResult readDefaultRouteAddresses(RouteSocket& socket, std::vector<Text>& addresses) {
    std::vector<DefaultExit> exits;
    rtmsg routes{};
    routes.rtm_family = AF_INET;
    DumpResult result = socket.dump(RTM_GETROUTE, routes, [&](const nlmsghdr& message) {
        collectDefaultExits(message, exits);
    });
    if (result != DumpResult::Complete) {
        return result;
    }
    std::map<int, std::vector<Text>> byInterface;
    ifaddrmsg interfaceAddresses{};
    interfaceAddresses.ifa_family = AF_INET;
    result = socket.dump(RTM_GETADDR, interfaceAddresses,
                         [&](const nlmsghdr& message) { collectAddress(message, byInterface); });
    if (result != DumpResult::Complete) {
        return result;
    }
    std::stable_sort(exits.begin(), exits.end(), [](const DefaultExit& a, const DefaultExit& b) {
        return a.metric < b.metric;
    });
    std::vector<int> taken;
    for (const DefaultExit& exit : exits) {
        if (std::find(taken.begin(), taken.end(), exit.interfaceIndex) != taken.end()) {
            continue;
        }
        taken.push_back(exit.interfaceIndex);
        const auto held = byInterface.find(exit.interfaceIndex);
        if (held != byInterface.end()) {
            addresses.insert(addresses.end(), held->second.begin(), held->second.end());
        }
    }
    return DumpResult::Complete;
}

}  // namespace

DefaultRouteAddresses defaultRouteAddresses() {
    DefaultRouteAddresses found;
    RouteSocket socket;
    if (!socket.usable()) {
        return found;
    }
    for (int attempt = 0; attempt < kDumpTries; ++attempt) {
        std::vector<Text> addresses;
        const DumpResult result = readDefaultRouteAddresses(socket, addresses);
        if (result == DumpResult::Failed) {
            return found;
        }
        if (result == DumpResult::Complete) {
            found.addresses = std::move(addresses);
            found.answered = true;
            return found;
        }
    }
    return found;
}

}  // namespace quorvel
