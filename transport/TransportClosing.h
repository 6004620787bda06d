// The process-wide closing flag of the transport: once the hall shuts down, the mission
// managers and the stream network stop passing events on to their sinks.
#pragma once

namespace zenvo {

void SetTransportClosing(bool closing);
bool IsTransportClosing();

}  // namespace zenvo
