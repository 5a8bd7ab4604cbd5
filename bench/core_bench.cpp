#include "geo/BritishGrid.h"
#include "geo/PositionText.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DecimalToText(benchmark::State& state) {
  double value = 51.502;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanta::convertDecimaltoLatORLon(value, true, true));
    value += 1e-7;
  }
}
BENCHMARK(BM_DecimalToText);

void BM_TextToDecimal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvanta::convertLatORLontoDecimal("051.30.12W"));
}
BENCHMARK(BM_TextToDecimal);

void BM_Locator(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvanta::locatorToPosition("IO91WM"));
}
BENCHMARK(BM_Locator);

void BM_Grid(benchmark::State& state) {
  float e = 0.f;
  float n = 0.f;
  for (auto _ : state) {
    orvanta::convertLatLonToGrid(-0.125f, 51.5f, e, n);
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Grid);

}  // namespace
