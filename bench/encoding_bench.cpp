// A 10 MB cell on its way to the terminal: GBK to UTF-8, as valid Chinese text and as bytes that
// are no characters at all (each replaced by "?").
#include <benchmark/benchmark.h>

#include <string>

#include "platform/linux/encoding.h"

namespace {

using namespace quorvel;

constexpr std::size_t kCellBytes = std::size_t{10} << 20;

void BM_TextToUtf8(benchmark::State& state) {
    std::string text;
    if (state.range(0) == 0) {
        while (text.size() < kCellBytes) {
            text += "\xd3\xf2\xc3\xfb";  // 域名
        }
    } else {
        text.assign(kCellBytes, '\xff');
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(textToUtf8(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
// Argument 0: valid characters; 1: invalid bytes.
BENCHMARK(BM_TextToUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
