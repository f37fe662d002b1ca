// The outcome of an AQC-ALE in-link handshake: a station that leaves the link
// is cleared (the link ends with the last one), a directed terminate ends it,
// operator acknowledgements are shown, and the reply the frame asks for is set
// up. 0 no reply, 1 a reply to one station, 2 a reply to a net or list.
#pragma once

struct AqcEventRecord;

int Ale_ProcessHandshakeResult(const AqcEventRecord &rec);
