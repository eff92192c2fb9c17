#pragma once

// The edit controller's own state: the values of the controller parameters
// (vst3_controller_parameters.h), which hosts keep beside the component's
// state and hand back through IEditController::setState. The component's
// state carries the sound alone and keeps its bytes.
//
// Layout: a chunk (framework/chunk/) of type kVst3ControllerChunkType with
// one object, version 1, holding each controller parameter's normalised
// value under its parameter id, in single precision like the sound's values.
// Main thread; reading and writing allocate.

#include <array>
#include <optional>

#include "framework/chunk/streams.h"
#include "framework/vst3/vst3_controller_parameters.h"

namespace qor::vst3 {

// One normalised value per controller parameter, in the table's order.
using ControllerState = std::array<double, kControllerParameters.size()>;

void write_controller_state(qor::OutputStream& out, const ControllerValues& values);

// The values of a controller state; none for anything else: an empty,
// truncated or foreign stream, another version, more than one object, a
// missing value or one outside 0..1. Ids it does not know are passed over.
std::optional<ControllerState> read_controller_state(qor::InputStream& in);

} // namespace qor::vst3
