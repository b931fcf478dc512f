// The session lock protocol's interface descriptions, as wayland-scanner
// writes them from the protocol's XML (C, whose names the client library
// shares).
#pragma GCC diagnostic ignored "-Wattributes"  // the scanner marks them hidden
// The header comes first: it declares the descriptions extern, which C++
// would otherwise keep to this file as constants.
#include "ext-session-lock-v1-client-protocol.h"
extern "C" {
#include "ext-session-lock-v1-protocol.c"
}
