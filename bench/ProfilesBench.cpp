/*
 * Times loading and saving a profiles file at a size given by the benchmark's arguments. Both
 * benchmarks first write the file through one store in a temporary folder, then open it with a
 * second store and time only the calls on that one. The values come from a generator that depends
 * on nothing but the profile and field numbers, so each run works on the same content.
 */
#include "core/profiles/FormProfileStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/profiles/ProfilesFile.h"
#include "support/InMemoryProfileValueStore.h"
#include "support/TempDir.h"

namespace {

using namespace orvane;

// Ordinary values only: the keyring's own time is not part of this measurement.
std::vector<FormProfileFieldValue> drafts(std::size_t profile, std::size_t fieldCount)
{
    std::vector<FormProfileFieldValue> values;
    values.reserve(fieldCount);
    for (std::size_t field = 0; field < fieldCount; ++field) {
        values.push_back({"field_" + std::to_string(field),
                          "Field label " + std::to_string(field),
                          "Value " + std::to_string(profile) + "-" + std::to_string(field) +
                              " at 1200 Market Street, San Francisco",
                          false,
                          {}});
    }
    return values;
}

// A profiles file of `profiles` × `fields`, written through the store.
std::filesystem::path writeProfiles(const test::TempDir& dir, std::size_t profiles,
                                    std::size_t fields)
{
    // The folder belongs to the caller, who must keep it for as long as the returned path is used.
    const auto path = dir / "profiles.json";
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(path, secrets);
    // As each save writes the whole file, this setup grows faster than the number of profiles; it
    // runs before the timed loop.
    for (std::size_t profile = 0; profile < profiles; ++profile) {
        store.saveProfile("Profile " + std::to_string(profile), FormProfileType::client,
                          drafts(profile, fields));
    }
    return path;
}

void loadProfilesFile(benchmark::State& state)
{
    const test::TempDir dir;
    const auto path = writeProfiles(dir, static_cast<std::size_t>(state.range(0)),
                                    static_cast<std::size_t>(state.range(1)));
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(path, secrets);
    // The same store loads again on each pass, so every pass but the first replaces profiles
    // already in memory.
    for (auto _ : state) {
        store.load();
        benchmark::DoNotOptimize(store.profiles().data());
    }
    state.counters["profiles"] = static_cast<double>(store.profiles().size());
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// Each save rewrites the whole file atomically.
void saveProfilesFile(benchmark::State& state)
{
    const test::TempDir dir;
    const auto fields = static_cast<std::size_t>(state.range(1));
    const auto path = writeProfiles(dir, static_cast<std::size_t>(state.range(0)), fields);
    test::InMemoryProfileValueStore secrets;
    FormProfileStore store(path, secrets);
    // Needs at least one profile in the file. The ID is copied, so it does not depend on the
    // store's list, which the saves change.
    const std::string replaced = store.profiles().front().id;
    const auto values = drafts(0, fields);
    for (auto _ : state) {
        store.saveProfile("Profile 0", FormProfileType::client, values, replaced);
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// Target: under 20 ms each for 200 profiles of 60 fields.
BENCHMARK(loadProfilesFile)->Args({200, 60})->Unit(benchmark::kMillisecond);
// 200 arrives as range(0), the profiles, and 60 as range(1), the fields: 12,000 values in the
// file.
BENCHMARK(saveProfilesFile)->Args({200, 60})->Unit(benchmark::kMillisecond);

} // namespace
