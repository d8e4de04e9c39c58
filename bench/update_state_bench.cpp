// The state file at the size of a large account file: writing and reading back 100,000 records,
// and finding the record of each of 100,000 accounts.
#include <benchmark/benchmark.h>

#include <string>

#include "ddns/update_state.h"
#include "support/temp_dir.h"

namespace {

using namespace quorvel;

// Records as a run over that many accounts leaves them: most confirmed, some held or paused.
UpdateState recordsOf(int accounts) {
    UpdateState state;
    state.reserve(static_cast<std::size_t>(accounts));
    for (int i = 0; i < accounts; ++i) {
        const std::string number = std::to_string(i);
        const Text ip = i % 10 == 0 ? "" : "192.0.2." + std::to_string(i % 250 + 1);
        AccountRecord record{
            accountKeyOf("user" + number, "pass", "host" + number + ".example.net", ip),
            RecordKind::Confirmed, ip.empty() ? "203.0.113.7" : ip, "", 1800000000 + i};
        if (i % 100 == 1) {
            record.kind = RecordKind::Held;
            record.cause = "badauth: wrong user name or password";
        }
        state.push_back(record);
    }
    return state;
}

void BM_WriteState(benchmark::State& bench) {
    const UpdateState records = recordsOf(static_cast<int>(bench.range(0)));
    test::TempDir dir;
    const Text path = dir.file(kStateFileName);
    for (auto _ : bench) {
        if (!writeUpdateState(path, records)) {
            bench.SkipWithError("the state file was not written");
        }
    }
    bench.counters["bytes"] = static_cast<double>(test::readFileBytes(path).size());
}
BENCHMARK(BM_WriteState)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadState(benchmark::State& bench) {
    const UpdateState records = recordsOf(static_cast<int>(bench.range(0)));
    test::TempDir dir;
    const Text path = dir.file(kStateFileName);
    writeUpdateState(path, records);
    for (auto _ : bench) {
        const UpdateState read = readUpdateState(path);
        if (read.size() != records.size()) {
            bench.SkipWithError("the state file did not read back whole");
        }
        benchmark::DoNotOptimize(read.data());
    }
}
BENCHMARK(BM_ReadState)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every account's record, as the run plans: each account in turn, in the order of the file.
void BM_FindEveryRecord(benchmark::State& bench) {
    const UpdateState records = recordsOf(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        const RecordIndex index(records);
        for (const AccountRecord& record : records) {
            benchmark::DoNotOptimize(index.find(record.account.domain, record.account.userName));
        }
    }
}
BENCHMARK(BM_FindEveryRecord)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
