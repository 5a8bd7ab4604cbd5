// Decoding throughput of the station host's APRS decoder on a mix of formats.

#include "aprs/AprsDecoder.h"
#include "aprs/Kiss.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Every entry must be one that monitorToAx25 can turn into a frame, since the KISS benchmark
// dereferences its result at once.
const std::vector<std::string> kPackets = {
    "G4ABC-9>APRS,WIDE1-1:!5130.00N/00007.50W>090/030/A=000328 plain",
    "G4XYZ>APRS:/092345z5031.25N/00110.50W-fixed",
    "G4CMP>APRS:!/5L!!<*e7>7P[compressed",
    "G4MIC-9>513PVT,WIDE1-1:`w3Io(c>/\"4{}Mic-E",
    "G4OBJ>APRS:;REPEATER *111111z5104.50N/00118.00Wr145.600MHz",
    "G4ITM>APRS:)FIELD!5112.00N/00105.00W;field day",
    "G4WX>APRS:@092345z5130.00N/00010.00W_090/010g015t068",
    "G4TP>APRS:}G4INR>APRS,TCPIP,G4TP*:=5010.00N/00150.00W-via internet",
    "G4AMB>APRS:!4903.5 N/07201.75W-ambiguous",
    "G4MSG>APRS::G4ABC    :a message, no position",
};

void BM_DecodeMonitorLines(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanta::aprs::decodeMonitorLine(kPackets[i]));
    // One packet per iteration, going 0 to 9 and round again, so the figure averages over the
    // formats.
    i = (i + 1) % kPackets.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeMonitorLines);

void BM_DecodeKissFrames(benchmark::State& state) {
  std::string stream;
  // The frames are joined into one stream before timing starts, which keeps the encoding out of
  // the figure.
  for (const auto& p : kPackets) stream += orvanta::aprs::kissFrame(*orvanta::aprs::monitorToAx25(p));
  orvanta::aprs::KissDecoder decoder;
  for (auto _ : state) {
    for (const auto& frame : decoder.feed(stream)) {
      const auto line = orvanta::aprs::ax25ToMonitor(frame);
      benchmark::DoNotOptimize(orvanta::aprs::decodeMonitorLine(*line));
    }
  }
  // One iteration decodes the whole stream: with ten packets, 1000 iterations count as 10,000
  // items, comparable with the one-packet benchmark above.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kPackets.size()));
}
BENCHMARK(BM_DecodeKissFrames);

}  // namespace

BENCHMARK_MAIN();
