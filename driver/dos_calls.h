#pragma once

// Calls inside the driver core pass their first three arguments in
// registers when built for DOS, where each argument on the stack costs a
// 32-bit push and its prefixes (the core's code shrinks by about a tenth).
// The host's functions and the core's public ones keep the usual calls.

#if defined(KVR_DOS)
#define KVR_DRIVER_CALL __attribute__((regparm(3)))
#else
#define KVR_DRIVER_CALL
#endif
