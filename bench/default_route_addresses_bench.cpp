// The cost of finding the machine's own public address: the kernel's routes and addresses asked
// over rtnetlink, on this machine's tables and on a namespace whose main table holds many routes
// (as a router's might), where the dump of the routes is the larger part.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ddns/own_public_address.h"
#include "platform/default_route_addresses.h"

namespace {

using namespace quorvel;

void BM_DefaultRouteAddressesOfThisMachine(benchmark::State& bench) {
    for (auto _ : bench) {
        const DefaultRouteAddresses found = defaultRouteAddresses();
        if (!found.answered) {
            bench.SkipWithError("the kernel did not answer");
            break;
        }
        benchmark::DoNotOptimize(found.addresses.data());
    }
}
BENCHMARK(BM_DefaultRouteAddressesOfThisMachine)->Unit(benchmark::kMicrosecond);

// Moves the whole benchmark into a network namespace of its own with a public address, a default
// route and `routes` more routes; registered last, so the benchmarks above ran on the machine's.
bool enterNamespaceWithRoutes(int routes) {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) {
        return false;
    }
    const std::string batch = "/tmp/quorvel-route-bench-" + std::to_string(::getpid());
    FILE* file = std::fopen(batch.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file,
                 "link add v0 type veth peer name v0p\nlink set v0p up\nlink set v0 up\n"
                 "addr add 198.51.100.7/24 dev v0\nroute add default via 198.51.100.1\n");
    for (int i = 0; i < routes; ++i) {
        std::fprintf(file, "route add 10.%d.%d.0/24 via 198.51.100.1\n", i / 256 % 256, i % 256);
    }
    std::fclose(file);
    const bool made = std::system(("ip -batch " + batch + " >/dev/null 2>&1").c_str()) == 0;
    std::remove(batch.c_str());
    return made;
}

void BM_OwnPublicAddressAmongManyRoutes(benchmark::State& bench) {
    static const bool entered = enterNamespaceWithRoutes(static_cast<int>(bench.range(0)));
    if (!entered) {
        bench.SkipWithError("needs root and the ip command for a namespace of its own");
        return;
    }
    for (auto _ : bench) {
        const std::optional<Text> own = lookUpOwnPublicAddress();
        if (own != "198.51.100.7") {
            bench.SkipWithError("the namespace's public address was not found");
            break;
        }
        benchmark::DoNotOptimize(own->data());
    }
}
BENCHMARK(BM_OwnPublicAddressAmongManyRoutes)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
