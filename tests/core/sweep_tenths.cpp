// The sweep checks every 32-bit pattern, as a float through TenthsOf and the
// look-up and as a tenths value through SettingByTenths, against the integer
// reference. It prints each mismatch (the first few), the count and the
// time, and exits 1 on any mismatch.
//
//   sweep_tenths [--threads N] [--stride S]
//
// --stride S checks every S-th pattern only, for a quick run; an even S
// never sets the lowest mantissa bit, so make it odd.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "fuzz/settings_check.h"

namespace {

constexpr uint64_t kPatterns = (uint64_t)1 << 32;
constexpr unsigned kShownMismatches = 20;

std::atomic<uint64_t> sMismatches{0};
std::mutex sPrinting;

// Reports one mismatch; only the first few are printed.
void Report(uint32_t bits, const char *as, const TMismatch &mismatch) {
  if (sMismatches++ >= kShownMismatches)
    return;
  std::lock_guard<std::mutex> lock(sPrinting);
  std::printf("mismatch at 0x%08X as %s: %s is %lld, reference %lld\n", bits,
              as, mismatch.What, mismatch.Got, mismatch.Want);
}

// Checks one pattern both ways.
void Check(uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  const TMismatch asFloat = CheckSelection(x);
  if (asFloat.What)
    Report(bits, "a float", asFloat);
  const TMismatch asTenths = CheckLookUp((int32_t)bits);
  if (asTenths.What)
    Report(bits, "tenths", asTenths);
}

// Thread k checks the patterns k * stride, (k + threads) * stride, ...
void Sweep(unsigned thread, unsigned threads, uint64_t stride) {
  for (uint64_t i = (uint64_t)thread * stride; i < kPatterns;
       i += (uint64_t)threads * stride)
    Check((uint32_t)i);
}

} // namespace

// The sweep splits the patterns among the threads; the arguments may set
// the thread count and a stride, so that a quick run checks a sample.
int main(int argc, char **argv) {
  unsigned threads = std::thread::hardware_concurrency();
  uint64_t stride = 1;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 < argc && !std::strcmp(argv[i], "--threads")) {
      threads = (unsigned)std::strtoul(argv[i + 1], nullptr, 0);
    } else if (i + 1 < argc && !std::strcmp(argv[i], "--stride")) {
      stride = std::strtoull(argv[i + 1], nullptr, 0);
    } else {
      std::fprintf(stderr, "usage: sweep_tenths [--threads N] [--stride S]\n");
      return 2;
    }
  }
  if (threads == 0)
    threads = 1;
  if (stride == 0)
    stride = 1;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < threads; ++k)
    workers.emplace_back(Sweep, k, threads, stride);
  for (std::thread &worker : workers)
    worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  const uint64_t checked = (kPatterns + stride - 1) / stride;
  std::printf("sweep_tenths: %llu patterns (stride %llu), %llu mismatches, "
              "%.1f s on %u threads\n",
              (unsigned long long)checked, (unsigned long long)stride,
              (unsigned long long)sMismatches.load(), seconds, threads);
  return sMismatches.load() ? 1 : 0;
}
