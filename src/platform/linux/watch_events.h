// The watch's events on Linux: the kernel's messages about addresses and links (rtnetlink), the
// account file's folder (inotify), the stop, and sleep noticed by CLOCK_BOOTTIME, all in one poll.
#pragma once

#include <linux/netlink.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>

#include "app/watch_command.h"
#include "platform/text.h"

namespace quorvel {

class LinuxWatchEvents final : public WatchEventSource {
  public:
    // Listens from now on. Without a source that the system refuses (no netlink, no inotify), the
    // watch still runs, on the others and the backstop; `problems` then says which is missing.
    LinuxWatchEvents(const Text& accountFile, std::stop_token stop);
    ~LinuxWatchEvents() override;
    LinuxWatchEvents(const LinuxWatchEvents&) = delete;
    LinuxWatchEvents& operator=(const LinuxWatchEvents&) = delete;

    std::int64_t nowMs() override;
    Wait waitUntil(std::int64_t untilMs) override;

    // Why a source could not be had, one line each; empty when all are there.
    const std::vector<Text>& problems() const { return problems_; }

  private:
    // Learns the links or the addresses there are (RTM_GETLINK, RTM_GETADDR) without counting
    // them as changes.
    void learnPresent(int request);
    bool readRouteMessages();
    // Whether an address's message changes the machine's addresses.
    bool noteAddress(const nlmsghdr* message);
    bool readFolderEvents();

    Text fileName_;
    int routes_ = -1;
    int folder_ = -1;
    int stopped_ = -1;  // an eventfd, written once the stop is asked for
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
    // The flags of each link as last told: a link's message that changes none of them (a wireless
    // card's scan results, counters) is no change of the network.
    std::map<int, unsigned> linkFlags_;
    // Each address as interface, family, prefix length and bytes.
    std::set<Text> addresses_;
    bool learning_ = false;
    bool dumpDone_ = false;
    std::vector<Text> problems_;
};

}  // namespace quorvel
