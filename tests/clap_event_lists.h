#pragma once

// A host's event lists for CLAP process calls: the input list reads a
// vector of event headers the test fills per block, the output list takes
// whatever the plug-in sends. Neither allocates once the vector has room.

#include <cstdint>
#include <vector>

#include <clap/events.h>

struct ClapEventLists {
    ClapEventLists() { headers.reserve(8); }
    ClapEventLists(const ClapEventLists&) = delete;
    ClapEventLists& operator=(const ClapEventLists&) = delete;

    std::vector<const clap_event_header_t*> headers;
    const clap_input_events_t in{&headers,
                                 [](const clap_input_events_t* l) {
                                     return static_cast<std::uint32_t>(static_cast<const Headers*>(l->ctx)->size());
                                 },
                                 [](const clap_input_events_t* l, std::uint32_t i) {
                                     return (*static_cast<const Headers*>(l->ctx))[i];
                                 }};
    const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};

private:
    using Headers = std::vector<const clap_event_header_t*>;
};
