// What it costs to bring up an instance: create, initialise, activate at
// 48 kHz, start processing and render the first 512-frame block, as a host
// does for every track of a project and for every plug-in it scans.
//
// Every instance opens the preset library; these benchmarks give it one of
// their own in a scratch folder, with 240 presets in 12 folders, so that the
// user's library is left alone and the figures do not depend on it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/hosts/clap_host.h"

extern char** environ;

namespace {

std::filesystem::path scratch_library;

// The plug-in built with the benchmark, or another build of it named by
// MORVANE_PLUGIN (to compare two builds).
std::string plugin_path() {
    const char* other = std::getenv("MORVANE_PLUGIN");
    return other && *other ? other : MORVANE_PLUGIN_PATH;
}

void make_scratch_library() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-startup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    scratch_library = pattern;
    for (int folder = 0; folder < 12; ++folder) {
        const auto dir = scratch_library / "morvane" / "presets" / ("Bank " + std::to_string(folder));
        std::filesystem::create_directories(dir);
        for (int p = 0; p < 20; ++p) std::ofstream(dir / ("Sound " + std::to_string(p) + ".owp")) << "preset";
    }
    setenv("XDG_DATA_HOME", scratch_library.c_str(), 1);
}

// Renders the first block of a hosted instance.
void first_block(const morvane_tool::HostedPlugin& plugin) {
    static std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    const clap_input_events_t in{nullptr, [](const clap_input_events_t*) { return std::uint32_t{0}; },
                                 [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* { return nullptr; }};
    const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    const clap_process_t block{0, 512, nullptr, nullptr, &output, 0, 1, &in, &out};
    plugin.process(block);
    benchmark::DoNotOptimize(left.data());
}

// A start-up in a process of its own, as a host's scanning helper does it:
// the time is the process's CPU time (user and system, every thread, closing
// included), "peak_MB" its peak resident memory. Argument 0 runs the probe
// without loading the plug-in: what the process costs by itself.
void BM_StartUpInFreshProcess(benchmark::State& state) {
    const bool with_plugin = state.range(0) != 0;
    std::string probe = MORVANE_STARTUP_PROBE, plugin = with_plugin ? plugin_path() : "--no-plugin";
    char* args[] = {probe.data(), plugin.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double peak_kb = 0.0;
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, probe.c_str(), &quiet, nullptr, args, environ) != 0) {
            state.SkipWithError("cannot start the probe");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the probe failed");
            break;
        }
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        state.SetIterationTime(cpu);
        peak_kb += static_cast<double>(usage.ru_maxrss);
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.counters["peak_MB"] = peak_kb / 1024.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUpInFreshProcess)->ArgName("plugin")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One more instance in a process that has the library loaded and another
// instance open (a project's next track): CPU time of the whole process from
// creation to the first block. Closing the instance is not counted.
void BM_NextInstanceStartUp(benchmark::State& state) {
    morvane_tool::ClapLibrary library(plugin_path());
    morvane_tool::HostedPlugin first(library);
    first.activate(48000.0, 512);
    first_block(first);
    for (auto _ : state) {
        auto plugin = std::make_unique<morvane_tool::HostedPlugin>(library);
        plugin->activate(48000.0, 512);
        first_block(*plugin);
        state.PauseTiming();
        plugin.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextInstanceStartUp)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    make_scratch_library();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(scratch_library, ignored);
    return 0;
}
