// The first editor of a process at a zoom, opened the way a host opens one
// after loading the plug-in: an instance, then its editor at the zoom (the
// font and the skin at that zoom decoded, every control made, refreshed,
// the first full paint). Prints the opening's wall time and the process's
// CPU time over it (every thread), in microseconds; the start-up benchmark
// runs it and reads them. Nothing but the opening is timed: the process,
// the instance and the closing cost what startup_bench measures elsewhere.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/null_host.h"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);   // the helper threads' time included, finished ones too
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<qor::Scale> zoom = argc == 2 ? qor::Scale::exactly(std::atoi(argv[1])) : std::nullopt;
    if (!zoom) {
        std::cerr << "usage: morvane_editor_probe PERCENT (one of the zoom steps, 100 to 300)\n";
        return 2;
    }
    try {
        qor::NullHost host;
        Morvane::Plugin plugin(host);
        const auto wall_start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_seconds();
        {
            Morvane::Editor editor(plugin, *zoom);
            editor.refresh_all();
            editor.paint(editor.take_dirty());
            const double cpu = cpu_seconds() - cpu_start;
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
            std::cout << wall.count() * 1e6 << " " << cpu * 1e6 << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
