#pragma once

namespace dos {

// From DOS 3 on, a disk error (a disk that is not ready, write-protected or failing) makes the
// DOS function fail instead of asking "Abort, Retry, Fail?": an abort would end the program in
// the middle of its changes, where it can no longer put back what it changed. The function's
// failure takes the program's own way, with its message and its recovery. DOS puts its own
// handler back when the program ends.
void fail_disk_errors();

}  // namespace dos
