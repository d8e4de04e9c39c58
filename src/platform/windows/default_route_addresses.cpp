// The IPv4 addresses of the default route's interfaces on Windows, from the IP helper: the
// forwarding table's 0.0.0.0/0 routes give the interfaces, the adapters' list their addresses.
#include "platform/default_route_addresses.h"

// winsock2.h before windows.h, which iphlpapi.h includes; the address types come with it.
#include <winsock2.h>
#include <ws2tcpip.h>
// After them:
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace quorvel {

namespace {

// One way out of the machine: an interface that a default route leaves by, and the route's metric.
struct DefaultExit {
    ULONG routeMetric = 0;
    NET_IFINDEX interfaceIndex = 0;
};

// The default routes of the forwarding table; false when the table could not be read.
bool readDefaultExits(std::vector<DefaultExit>& exits) {
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (::GetIpForwardTable2(AF_INET, &table) != NO_ERROR || table == nullptr) {
        return false;
    }
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2& row = table->Table[i];
        if (row.DestinationPrefix.PrefixLength == 0 &&
            row.DestinationPrefix.Prefix.si_family == AF_INET && !row.Loopback) {
            exits.push_back({row.Metric, row.InterfaceIndex});
        }
    }
    ::FreeMibTable(table);
    return true;
}

// When the table cannot be read: the interface that the system would send a packet to a public
// address by (no packet is sent; 192.0.2.1 is a documentation address).
bool readBestExit(std::vector<DefaultExit>& exits) {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    const unsigned char bytes[4] = {192, 0, 2, 1};
    std::memcpy(&destination.sin_addr, bytes, sizeof bytes);
    DWORD index = 0;
    if (::GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&destination), &index) != NO_ERROR) {
        return false;
    }
    exits.push_back({0, index});
    return true;
}

// The adapters with their IPv4 addresses; false when the list could not be read.
bool readAdapters(std::vector<unsigned char>& buffer) {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                        GAA_FLAG_SKIP_FRIENDLY_NAME;
    ULONG size = 16 * 1024;
    // The list may grow between the call that gives its size and the next: a few tries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        buffer.assign(size, 0);
        const ULONG result = ::GetAdaptersAddresses(
            AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == NO_ERROR) {
            return true;
        }
        if (result == ERROR_NO_DATA) {
            buffer.clear();
            return true;  // no adapter at all
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            return false;
        }
    }
    return false;
}

Text dottedDecimal(const sockaddr* address) {
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    unsigned char bytes[4];
    std::memcpy(bytes, &v4.sin_addr, sizeof bytes);
    Text text;
    for (int i = 0; i < 4; ++i) {
        text += (i ? "." : "") + std::to_string(bytes[i]);
    }
    return text;
}

}  // namespace

DefaultRouteAddresses defaultRouteAddresses() {
    DefaultRouteAddresses found;
    std::vector<DefaultExit> exits;
    if (!readDefaultExits(exits) && !readBestExit(exits)) {
        return found;
    }
    std::vector<unsigned char> buffer;
    if (!readAdapters(buffer)) {
        return found;
    }
    // The metric that decides is the route's plus its interface's.
    std::vector<std::pair<ULONG, const IP_ADAPTER_ADDRESSES*>> ways;
    const auto* first =
        buffer.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
    for (const DefaultExit& exit : exits) {
        for (const auto* adapter = first; adapter != nullptr; adapter = adapter->Next) {
            if (adapter->IfIndex == exit.interfaceIndex && adapter->OperStatus == IfOperStatusUp) {
                ways.emplace_back(exit.routeMetric + adapter->Ipv4Metric, adapter);
            }
        }
    }
    std::stable_sort(ways.begin(), ways.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const IP_ADAPTER_ADDRESSES*> taken;
    for (const auto& [metric, adapter] : ways) {
        if (std::find(taken.begin(), taken.end(), adapter) != taken.end()) {
            continue;
        }
        taken.push_back(adapter);
        for (const auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKET_ADDRESS& address = unicast->Address;
            if (address.lpSockaddr != nullptr && address.lpSockaddr->sa_family == AF_INET &&
                address.iSockaddrLength >= static_cast<INT>(sizeof(sockaddr_in))) {
                found.addresses.push_back(dottedDecimal(address.lpSockaddr));
            }
        }
    }
    found.answered = true;
    return found;
}

}  // namespace quorvel
