// One plug-in instance started the way a host scanning plug-ins starts it, in
// a process of its own: load the library, create, initialise, activate at
// 48 kHz, start processing, render one 512-frame block, then close it all.
// With --no-plugin it returns before loading anything: the cost of the
// process itself. The start-up benchmark runs it and reads the process's CPU
// time and peak resident memory.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/hosts/clap_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: morvane_startup_probe PLUGIN.clap | --no-plugin\n";
        return 2;
    }
    if (std::strcmp(argv[1], "--no-plugin") == 0) return 0;
    try {
        morvane_tool::ClapLibrary library(argv[1]);
        morvane_tool::HostedPlugin plugin(library);
        plugin.activate(48000.0, 512);
        std::vector<float> left(512), right(512);
        float* channels[2] = {left.data(), right.data()};
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        const clap_input_events_t in{nullptr, [](const clap_input_events_t*) { return std::uint32_t{0}; },
                                     [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* {
                                         return nullptr;
                                     }};
        const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        const clap_process_t block{0, 512, nullptr, nullptr, &output, 0, 1, &in, &out};
        if (plugin.process(block) != CLAP_PROCESS_CONTINUE) return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
