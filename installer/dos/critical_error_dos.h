#pragma once

namespace install {

// From DOS 3 on, a disk error (a disk that is not ready, write-protected or failing) makes the
// DOS function fail instead of asking "Abort, Retry, Fail?": an abort would end the program in
// the middle of its changes, where the installer can no longer put the destination back. The
// function's failure takes the installer's own way, with its message and its recovery. DOS puts
// its own handler back when the program ends.
void fail_disk_errors();

}  // namespace install
