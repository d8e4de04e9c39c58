// One poll on the route socket, the folder's inotify descriptor and the stop's eventfd, with the
// schedule's timeout and no other wake-up.
#include "platform/linux/watch_events.h"

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace quorvel {

namespace {

std::int64_t clockMs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t{now.tv_sec} * 1'000 + now.tv_nsec / 1'000'000;
}

// The link's flags that tell whether it carries traffic.
constexpr unsigned kLinkStateFlags = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;

int openRouteSocket() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_LINK;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LinuxWatchEvents::LinuxWatchEvents(const Text& accountFile, std::stop_token stop)
    : stopped_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    onStop_.emplace(std::move(stop), [this] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopped_, &one, sizeof one);
    });
    const std::size_t slash = accountFile.rfind('/');
    const Text folder = slash == Text::npos ? Text(".")
                        : slash == 0        ? Text("/")
                                            : accountFile.substr(0, slash);
    fileName_ = slash == Text::npos ? accountFile : accountFile.substr(slash + 1);
    routes_ = openRouteSocket();
    if (routes_ < 0) {
        problems_.push_back(Text("无法监听本机地址的变化: ") + std::strerror(errno));
    } else {
        // What is there now, so that only what changes from here on counts; the run at the start
        // covers the present.
        learnPresent(RTM_GETLINK);
        learnPresent(RTM_GETADDR);
    }
    folder_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Written and closed in place (an editor), moved in (the window's save, which replaces the
    // file), or made anew.
    if (folder_ < 0 || ::inotify_add_watch(folder_, folder.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
        problems_.push_back("无法监视帐号文件的改动: " + folder + ": " + std::strerror(errno));
    }
}

LinuxWatchEvents::~LinuxWatchEvents() {
    for (const int fd : {routes_, folder_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // The callback may not write to it any more once it is closed.
    onStop_.reset();
    if (stopped_ >= 0) {
        ::close(stopped_);
    }
}

std::int64_t LinuxWatchEvents::nowMs() {
    return clockMs(CLOCK_MONOTONIC);
}

WatchEventSource::Wait LinuxWatchEvents::waitUntil(std::int64_t untilMs) {
    Wait wait;
    while (true) {
        const std::int64_t left = untilMs - nowMs();
        if (left <= 0) {
            return wait;
        }
        pollfd sources[] = {{stopped_, POLLIN, 0}, {routes_, POLLIN, 0}, {folder_, POLLIN, 0}};
        const std::int64_t awakeBefore = nowMs();
        const std::int64_t countingBefore = clockMs(CLOCK_BOOTTIME);
        const int ready =
            ::poll(sources, 3, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
        if (sleptDuringWait(clockMs(CLOCK_BOOTTIME) - countingBefore, nowMs() - awakeBefore)) {
            wait.events.push_back(WatchEvent::Resumed);
        }
        if (ready > 0 && (sources[0].revents & POLLIN) != 0) {
            wait.stopped = true;
            return wait;
        }
        if (ready > 0 && sources[1].revents != 0 && readRouteMessages()) {
            wait.events.push_back(WatchEvent::AddressChanged);
        }
        if (ready > 0 && sources[2].revents != 0 && readFolderEvents()) {
            wait.events.push_back(WatchEvent::AccountFileChanged);
        }
        // Messages that changed nothing (a link's counters, an address's lifetime renewed) are
        // read and the wait goes on.
        if (!wait.events.empty()) {
            return wait;
        }
    }
}

void LinuxWatchEvents::learnPresent(int request) {
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } dump{};
    dump.header.nlmsg_len = sizeof dump;
    dump.header.nlmsg_type = static_cast<std::uint16_t>(request);
    dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    dump.header.nlmsg_seq = static_cast<std::uint32_t>(request);
    dump.body.rtgen_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(routes_, &dump, sizeof dump, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        return;
    }
    // The answer ends with NLMSG_DONE; the kernel sends it at once, so a second is plenty.
    learning_ = true;
    dumpDone_ = false;
    const std::int64_t until = nowMs() + 1'000;
    while (!dumpDone_ && nowMs() < until) {
        pollfd ready{routes_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(until - nowMs())) <= 0) {
            break;
        }
        readRouteMessages();
    }
    learning_ = false;
}

bool LinuxWatchEvents::readRouteMessages() {
    bool changed = false;
    alignas(nlmsghdr) char buffer[32768];
    while (true) {
        const ssize_t received = ::recv(routes_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0) {
            // ENOBUFS: the kernel dropped messages that did not fit; what they said is unknown.
            return changed || errno == ENOBUFS;
        }
        if (received == 0) {
            return changed;
        }
        auto length = static_cast<unsigned>(received);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            switch (message->nlmsg_type) {
                case RTM_NEWADDR:
                case RTM_DELADDR:
                    changed = noteAddress(message) || changed;
                    break;
                case RTM_DELLINK:
                    changed = true;
                    break;
                case RTM_NEWLINK: {
                    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
                    const unsigned state = link->ifi_flags & kLinkStateFlags;
                    const auto known = linkFlags_.find(link->ifi_index);
                    if (known == linkFlags_.end() || known->second != state) {
                        changed = true;
                        linkFlags_[link->ifi_index] = state;
                    }
                    break;
                }
                case NLMSG_DONE:
                    dumpDone_ = true;
                    break;
                default:
                    break;
            }
        }
        if (learning_) {
            changed = false;
        }
    }
}

bool LinuxWatchEvents::noteAddress(const nlmsghdr* message) {
    const auto* header = static_cast<const ifaddrmsg*>(NLMSG_DATA(message));
    Text key = std::to_string(header->ifa_index) + "/" + std::to_string(header->ifa_family) + "/" +
               std::to_string(header->ifa_prefixlen) + "/";
    int left = static_cast<int>(IFA_PAYLOAD(message));
    for (const rtattr* attribute = IFA_RTA(header); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == IFA_ADDRESS || attribute->rta_type == IFA_LOCAL) {
            key.append(static_cast<const char*>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
        }
    }
    if (message->nlmsg_type == RTM_DELADDR) {
        addresses_.erase(key);
        return true;
    }
    // A known address told again has had its lifetimes renewed (IPv6's router advertisements do
    // so every few minutes): no change.
    return addresses_.insert(key).second;
}

bool LinuxWatchEvents::readFolderEvents() {
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t received = ::read(folder_, buffer, sizeof buffer);
        if (received <= 0) {
            return changed;
        }
        for (char* at = buffer; at < buffer + received;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Queue overflow: what happened is unknown, so the file may have changed.
            if ((event->mask & IN_Q_OVERFLOW) != 0 ||
                (event->len > 0 && fileName_ == event->name)) {
                changed = true;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
}

}  // namespace quorvel
