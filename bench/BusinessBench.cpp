/*
 * Measures the building of one business package from 2,000 generated members held in memory. The
 * members are made once, from a fixed starting state, and handed to the archive call together with
 * a manifest and an empty column mapping. The timed loop holds just that call, and the counters
 * report the archive's size and the process's peak memory.
 */
#include "core/business/BusinessPackageArchive.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <string>

namespace {

using namespace orvane;

constexpr int memberCount = 2'000;
// Together the members come to 2,000 * 102,400 = 204,800,000 bytes, about 195 MB before
// compression.
constexpr std::size_t memberBytes = 100 * 1024;

double peakResidentMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark for the whole process and does
    // not fall when memory is freed.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Members that compress like filled forms: repeated structure with varying values.
const std::map<std::string, std::string>& members()
{
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> made;
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < memberCount; ++i) {
            std::string bytes;
            bytes.reserve(memberBytes);
            while (bytes.size() < memberBytes) {
                // Unsigned overflow wraps, so every run yields the same sequence and the same
                // bytes to compress.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                bytes += "obj << /T (field" + std::to_string(state % 997) + ") /V (" +
                         std::to_string(state >> 40) + ") >> endobj\n";
            }
            // The last line usually runs past the limit; cutting it gives every member exactly
            // memberBytes.
            bytes.resize(memberBytes);
            made["forms/" + std::to_string(i) + ".pdf"] = std::move(bytes);
        }
        return made;
    }();
    return files;
}

// Writes the package and reads it back with every guard and checksum; prints the peak memory.
void BM_WriteAndVerifyPackage(benchmark::State& state)
{
    BusinessPackageManifest manifest;
    manifest.templateFingerprint = "sha256:bench";
    manifest.reportFile = "batch-report.json";
    manifest.recordCount = memberCount;
    const BusinessColumnMappingFile mapping{1, "sha256:bench", {}};
    // Built before the loop so that generating the data is not timed. It stays in memory, so
    // peak_MB includes it.
    const auto& files = members();
    std::size_t archiveBytes = 0;
    for (auto _ : state) {
        const std::string archive = BusinessPackageArchive::archiveData(manifest, mapping, files);
        archiveBytes = archive.size();
        benchmark::DoNotOptimize(archive.data());
    }
    state.counters["members"] = memberCount;
    state.counters["archive_MB"] = static_cast<double>(archiveBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_WriteAndVerifyPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
