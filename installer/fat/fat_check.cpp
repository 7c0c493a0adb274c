/*
 * Walks a volume's folder tree and returns the first fault it meets as a text, or an empty string.
 * The allocation tables are compared before any chain is followed. run() then takes folders off a
 * pending list; check_folder goes through one folder's entries, and check_entry follows the chain
 * of a file or folder and puts subfolders on the list. Cluster owners are kept across the whole
 * walk, which is how loops and shared clusters show up.
 */
#include "installer/fat/fat_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include "installer/fat/fat_entries.h"
#include "installer/fat/fat_names.h"
#include "installer/fat/fat_table.h"

namespace install {

namespace {

constexpr std::int32_t nobody = -1;

// One walk over the tree, remembering which entry owns each cluster.
class volume_check {
 public:
  // One place per cluster number up to the last, so that a number serves as an index without an
  // offset.
  volume_check(std::span<const std::uint8_t> image, const fat_layout& layout)
      : image_(image),
        layout_(layout),
        table_(layout),
        owners_(layout.last_cluster() + 1, nobody) {}

  std::string run();

 private:
  struct folder {
    std::string path;                     // "" for the root, else "SUB\" and so on
    std::vector<std::uint32_t> clusters;  // none for the root
  };

  std::string tables_fault() const;
  // The clusters of the chain from `start`, owned from now on by `name`; empty with `fault` set
  // when the chain is damaged.
  std::vector<std::uint32_t> walk(std::uint32_t start, const std::string& name, std::string& fault);
  std::string entries_after_the_end(const folder& where, std::span<const std::size_t> rest) const;
  std::string check_folder(const folder& where, std::vector<folder>& pending);
  std::string check_entry(std::span<const std::uint8_t> entry, const std::string& name,
                          std::vector<folder>& pending);

  std::span<const std::uint8_t> image_;
  fat_layout layout_;
  fat_table table_;
  std::vector<std::int32_t> owners_;  // index into names_, or nobody
  // One name per walk of a chain, never removed, so the indexes in owners_ stay good.
  std::vector<std::string> names_;
};

std::string volume_check::tables_fault() const {
  const auto first = image_.subspan(layout_.fat_offset(0), layout_.fat_bytes());
  for (std::uint32_t copy = 1; copy < layout_.fat_count; ++copy) {
    const auto other = image_.subspan(layout_.fat_offset(copy), layout_.fat_bytes());
    if (!std::equal(first.begin(), first.end(), other.begin())) {
      return "its allocation tables differ";
    }
  }
  // Entry 0 holds the media type in its low eight bits: FF0h goes with media F0h.
  if ((table_.get(image_, 0) & 0xFF) != layout_.media) {
    return "its allocation table does not begin with its media type";
  }
  return {};
}

// `fault` must be empty on entry, as the callback goes on only while it is.
std::vector<std::uint32_t> volume_check::walk(std::uint32_t start, const std::string& name,
                                              std::string& fault) {
  const auto owner = static_cast<std::int32_t>(names_.size());
  names_.push_back(name);
  std::vector<std::uint32_t> chain;
  const fat_table::chain_stop stop = table_.walk(image_, start, [&](std::uint32_t cluster) {
    // Already ours means that this same walk has been here: in the chain 5, 6, 5 the second 5
    // carries this walk's index.
    if (owners_[cluster] == owner) {
      fault = name + "'s cluster chain runs in a loop";
    } else if (owners_[cluster] != nobody) {
      fault = name + " and " + names_[static_cast<std::size_t>(owners_[cluster])] +
              " share cluster " + std::to_string(cluster);
    }
    owners_[cluster] = owner;
    chain.push_back(cluster);
    return fault.empty();
  });
  switch (stop) {
    case fat_table::chain_stop::end_mark:
      return chain;
    case fat_table::chain_stop::off_the_disk:
      fault = name + "'s cluster chain runs past the end of the disk";
      break;
    case fat_table::chain_stop::free_cluster:
      fault = name + "'s cluster chain runs into a free cluster";
      break;
    case fat_table::chain_stop::bad_cluster:
      fault = name + "'s cluster chain runs into a bad cluster";
      break;
    case fat_table::chain_stop::stopped:
      break;
  }
  return {};
}

std::string volume_check::check_entry(std::span<const std::uint8_t> entry, const std::string& name,
                                      std::vector<folder>& pending) {
  const std::uint32_t start = word_at(entry, fat_field::cluster);
  std::string fault;
  if (kind_of_slot(entry) == fat_slot::folder) {
    // Cluster 0 is allowed for an empty file, but a folder needs room for its "." and ".." entries
    // at least.
    if (start == 0) return "the folder " + name + " has no clusters";
    std::vector<std::uint32_t> chain = walk(start, name, fault);
    if (!fault.empty()) return fault;
    pending.push_back({name + "\\", std::move(chain)});
    return {};
  }
  const std::vector<std::uint32_t> chain =
      start == 0 ? std::vector<std::uint32_t>{} : walk(start, name, fault);
  if (!fault.empty()) return fault;
  // Held in 64 bits so that rounding up cannot overflow for sizes near 4 GB.
  const std::uint64_t size = double_word_at(entry, fat_field::size);
  // Size rounded up to whole clusters: with 512-byte clusters 1200 bytes need (1200 + 511) / 512 =
  // 3. A file of no bytes must have no chain.
  if (chain.size() != (size + layout_.cluster_bytes() - 1) / layout_.cluster_bytes()) {
    return name + "'s size of " + std::to_string(size) + " bytes does not match its " +
           std::to_string(chain.size()) + " clusters";
  }
  return {};
}

std::string volume_check::check_folder(const folder& where, std::vector<folder>& pending) {
  std::set<std::string> seen;
  const std::vector<std::size_t> slots = folder_slots(layout_, where.clusters);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto entry = image_.subspan(slots[i], fat_entry_bytes);
    const fat_slot kind = kind_of_slot(entry);
    if (kind == fat_slot::end) return entries_after_the_end(where, std::span(slots).subspan(i));
    // Passing over the dot entries is needed: "." points at this folder's own first cluster, which
    // is owned already and would be reported as shared.
    if (kind != fat_slot::file && kind != fat_slot::folder) continue;
    const std::string name = where.path + readable_name(entry);
    // Names that differ only in the case of ASCII letters count as one. `seen` starts empty for
    // each folder, so the same name may stand in two folders.
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (!seen.insert(key).second) {
      return "two entries are named " + name;
    }
    if (std::string fault = check_entry(entry, name, pending); !fault.empty()) return fault;
  }
  return {};
}

// A new entry takes the end mark's place, and whatever lay after the mark would then count as
// entries of the folder: a folder with entries after its end is refused at once.
std::string volume_check::entries_after_the_end(const folder& where,
                                                std::span<const std::size_t> rest) const {
  // The list begins with the end mark itself, which passes. A deleted entry behind it does not:
  // its first byte is E5h, not zero.
  const bool past = std::any_of(rest.begin(), rest.end(),
                                [&](std::size_t at) { return image_[at] != end_of_folder_mark; });
  if (!past) return {};
  const std::string folder_name = where.path.empty()
                                      ? "the root folder"
                                      : "the folder " + where.path.substr(0, where.path.size() - 1);
  return folder_name + " holds entries after its end mark";
}

std::string volume_check::run() {
  if (std::string fault = tables_fault(); !fault.empty()) return fault;
  std::vector<folder> pending{{}};
  while (!pending.empty()) {
    // Taken out by value before the pop, since check_folder adds to `pending` and may move its
    // elements. The folder added last is looked at first; the walk starts from one without path or
    // clusters, the root.
    const folder next = std::move(pending.back());
    pending.pop_back();
    if (std::string fault = check_folder(next, pending); !fault.empty()) return fault;
  }
  return {};
}

}  // namespace

// `image` must be at least as long as `layout` says, for tables and entries are reached by offset
// with no test of the length.
std::string volume_damage(std::span<const std::uint8_t> image, const fat_layout& layout) {
  return volume_check(image, layout).run();
}

}  // namespace install
