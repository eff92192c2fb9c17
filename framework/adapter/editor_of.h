#pragma once

namespace qor::adapter {

// The editor class of a plug-in class P, named beside the editor by a
// specialisation { using type = ...; }. The adapters' editor variants build
// one E(P&) per open view and drive it with open, close, refresh_all and the
// window's event_fd, dispatch_events and tick.
template <class P>
struct EditorFor;

template <class P>
using EditorOf = typename EditorFor<P>::type;

} // namespace qor::adapter
