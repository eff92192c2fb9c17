// What it costs to bring up an instance: create, initialise, activate at
// 48 kHz, start processing and render the first 512-frame block, as a host
// does for every track of a project and for every plug-in it scans; and
// what the first editor of a process costs at a zoom.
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

#include <cstdio>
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

// Runs a probe in a process of its own, its errors (and its output, unless
// asked for) to /dev/null. False when it cannot start or fails; usage is
// then the child's resources, output what it printed.
bool run_probe(std::vector<std::string> args, rusage& usage, std::string* output) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipe_ends[2] = {-1, -1};
    if (output && pipe(pipe_ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        close(pipe_ends[1]);
        output->clear();
        char buffer[256];
        for (ssize_t n; started && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
            output->append(buffer, static_cast<std::size_t>(n));
        close(pipe_ends[0]);
    }
    if (!started) return false;
    int status = 0;
    wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double cpu_seconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A start-up in a process of its own, as a host's scanning helper does it:
// the time is the process's CPU time (user and system, every thread, closing
// included), "peak_MB" its peak resident memory. Argument 0 runs the probe
// without loading the plug-in: what the process costs by itself.
void BM_StartUpInFreshProcess(benchmark::State& state) {
    const bool with_plugin = state.range(0) != 0;
    const std::vector<std::string> args{MORVANE_STARTUP_PROBE, with_plugin ? plugin_path() : "--no-plugin"};
    double peak_kb = 0.0;
    for (auto _ : state) {
        rusage usage{};
        if (!run_probe(args, usage, nullptr)) {
            state.SkipWithError("the probe failed");
            break;
        }
        state.SetIterationTime(cpu_seconds(usage));
        peak_kb += static_cast<double>(usage.ru_maxrss);
    }
    state.counters["peak_MB"] = peak_kb / 1024.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUpInFreshProcess)->ArgName("plugin")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first editor of a process at a zoom, in a process of its own with an
// instance made (the editor's whole first cost: the font and the skin at
// that zoom decoded, every control made, refreshed, the first full paint).
// The time is the opening's wall time, what the user waits for (the skin
// decodes on up to four threads); "cpu_ms" its CPU time on every thread,
// "peak_MB" the process's peak resident memory.
void BM_FirstEditorInFreshProcess(benchmark::State& state) {
    const std::vector<std::string> args{MORVANE_EDITOR_PROBE, std::to_string(state.range(0))};
    double cpu_us = 0.0, peak_kb = 0.0;
    for (auto _ : state) {
        rusage usage{};
        std::string output;
        double wall = 0.0, cpu = 0.0;
        if (!run_probe(args, usage, &output) || std::sscanf(output.c_str(), "%lf %lf", &wall, &cpu) != 2) {
            state.SkipWithError("the editor probe failed");
            break;
        }
        state.SetIterationTime(wall * 1e-6);
        cpu_us += cpu;
        peak_kb += static_cast<double>(usage.ru_maxrss);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu_us / 1000.0 / runs;
    state.counters["peak_MB"] = peak_kb / 1024.0 / runs;
}
BENCHMARK(BM_FirstEditorInFreshProcess)->ArgName("zoom")->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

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
