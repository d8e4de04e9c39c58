// The close's look at peizhi.ini: the file read again and its fingerprint taken, at the read limit
// (64 MB) and at the size of 100,000 accounts, and the digest of bytes already in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "accounts/account_file_change.h"
#include "support/temp_dir.h"

namespace {

using namespace quorvel;

// Account lines up to the size, as a large file holds them.
std::string accountBytes(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (int i = 0; bytes.size() < size; ++i) {
        const std::string number = std::to_string(i);
        bytes += "user" + number + "|pass" + number + "|host" + number + ".example.net|\r\n";
    }
    bytes.resize(size);
    return bytes;
}

void BM_FingerprintOfFile(benchmark::State& bench) {
    test::TempDir dir;
    const Text path = dir.file("peizhi.ini");
    test::writeFileBytes(path, accountBytes(static_cast<std::size_t>(bench.range(0))));
    for (auto _ : bench) {
        const FileFingerprint fingerprint = fingerprintOfFile(path);
        if (fingerprint.kind != FileFingerprint::Kind::Read) {
            bench.SkipWithError("the file was not read");
        }
        benchmark::DoNotOptimize(fingerprint.digest);
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0));
}
// 4.5 MB: about 100,000 accounts; 64 MB: the read limit.
BENCHMARK(BM_FingerprintOfFile)->Arg(4500000)->Arg(kReadLimit)->Unit(benchmark::kMillisecond);

void BM_FingerprintOfBytes(benchmark::State& bench) {
    const std::string text = accountBytes(static_cast<std::size_t>(bench.range(0)));
    const Bytes bytes(text.begin(), text.end());
    for (auto _ : bench) {
        benchmark::DoNotOptimize(fingerprintOf(bytes).digest);
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(BM_FingerprintOfBytes)->Arg(kReadLimit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
