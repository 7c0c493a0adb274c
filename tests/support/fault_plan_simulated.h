#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace install {

// The simulated operations that a test can make fail.
enum class operation {
  open,
  create,
  read,
  short_read,  // the read delivers only half of what it would
  write,
  short_write,  // the write stores only half of what it is handed
  seek,
  close,
  rename,
  remove,
  count_records,
  disk_free,
  select_drive,
  allocation_info,
  allocate,
};

// Which calls fail, shared by every simulated part of one platform.
class fault_plan {
 public:
  // The Nth call (from 1) of the operation that concerns full_name ("B:X.COM", "B:" for a drive)
  // fails; any call of it when full_name is empty.
  void fail(operation what, int nth, std::string full_name);
  // Counts this call against every rule for the operation; true when one of them makes it fail.
  bool faulted(operation what, std::string_view full_name);

 private:
  struct rule {
    operation what;
    int nth;
    std::string name;
    int seen = 0;
  };

  std::vector<rule> rules_;
};

}  // namespace install
