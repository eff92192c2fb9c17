#pragma once

#include <cstdint>

namespace qor::adapter {

// The editor class of a plug-in class P, named beside the editor by a
// specialisation { using type = ...; }. The adapters' editor variants build
// one E(P&) per open view and drive it with open, close, refresh_all and the
// window's event_fd, dispatch_events and tick.
template <class P>
struct EditorFor;

template <class P>
using EditorOf = typename EditorFor<P>::type;

// A plug-in class that has an editor, and the set of changed ids the
// adapters mark for it from any thread. A translation unit that presents
// such a class must see its EditorFor specialisation.
template <class P>
concept HasEditor = requires(P& p, std::uint32_t id) {
    typename EditorFor<P>::type;
    p.host_changes.mark(id);
};

} // namespace qor::adapter
