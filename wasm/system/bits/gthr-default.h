// The module runs on one thread: the standard library's thread hooks are its
// single-threaded ones, rather than those of the host's threads library,
// whose headers do not build for wasm32.
#include <bits/gthr-single.h>
