/*
 * Finds, reads and changes files and folders inside a FAT12 or FAT16 image held in memory. open
 * admits an image only when its layout can be read and volume_damage reports nothing. Most
 * operations start with locate, which follows a path from the root to a folder, a stored name and,
 * if the name is there, its slot. Folder 0 stands for the root, and a slot is a byte offset into
 * image_. Changing operations test names and space before touching the image, so a refusal leaves
 * it as it was; allocate and release keep free_clusters_ in step with the table.
 */
#include "installer/fat/fat_volume.h"

#include <algorithm>
#include <cstring>

#include "installer/fat/fat_check.h"
#include "installer/fat/fat_entries.h"
#include "installer/fat/fat_table.h"

namespace install {

namespace {

// The parts are views into `path`, so its text must outlive them. Empty parts are dropped:
// "\DOS//A.TXT" gives "DOS" and "A.TXT", and a path of nothing but separators gives none, which
// means the root.
std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t separator = std::min(path.find_first_of("\\/"), path.size());
    if (separator > 0) parts.push_back(path.substr(0, separator));
    // The last part has no separator after it, so stepping over one must not go past the end of
    // the path.
    path.remove_prefix(std::min(separator + 1, path.size()));
  }
  return parts;
}

// These two fields are spelled out because to_short_name refuses "." and "..". For the same reason
// no path can go through them.
constexpr short_name dot_name{'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr short_name dot_dot_name{'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

}  // namespace

std::string_view describe(fat_status status) {
  switch (status) {
    case fat_status::done:
      return "done";
    case fat_status::bad_name:
      return "not a DOS file name";
    case fat_status::no_folder:
      return "no such folder";
    case fat_status::not_found:
      return "no such file";
    case fat_status::exists:
      return "the name is taken";
    case fat_status::is_folder:
      return "a folder has that name";
    case fat_status::disk_full:
      return "the disk is full";
    case fat_status::folder_full:
      return "the root folder is full";
  }
  return "failed";
}

// Counting reads image_ and layout_, and members are initialised in the order of their
// declaration, so both must be declared before free_clusters_.
fat_volume::fat_volume(std::vector<std::uint8_t> image, const fat_layout& layout)
    : image_(std::move(image)), layout_(layout), free_clusters_(count_free_clusters()) {}

std::optional<fat_volume> fat_volume::open(std::vector<std::uint8_t> image, std::string& problem) {
  const std::optional<fat_layout> layout = read_fat_layout(image, problem);
  if (!layout) return std::nullopt;
  if (std::string damage = volume_damage(image, *layout); !damage.empty()) {
    problem = std::move(damage);
    return std::nullopt;
  }
  return fat_volume(std::move(image), *layout);
}

std::string fat_volume::damage() const {
  std::string problem;
  // The layout is read afresh from the image instead of taken from layout_, so damage to the boot
  // sector shows as well. An empty result means no damage.
  const std::optional<fat_layout> layout = read_fat_layout(image_, problem);
  return layout ? volume_damage(image_, *layout) : problem;
}

std::vector<std::uint32_t> fat_volume::chain(std::uint32_t start) const {
  std::vector<std::uint32_t> clusters;
  // The volume was checked, so every chain ends; the bound only guards against a change of ours
  // that would have broken one.
  fat_table(layout_).walk(image_, start, [&](std::uint32_t cluster) {
    clusters.push_back(cluster);
    // A sound chain has at most cluster_count() clusters, so a walk stops once it has collected
    // one more than that, even on a chain that loops.
    return clusters.size() <= layout_.cluster_count();
  });
  return clusters;
}

std::vector<std::size_t> fat_volume::slots(std::uint32_t folder) const {
  // The root has no cluster chain, so folder_slots is given an empty list for it.
  return folder_slots(layout_, folder == 0 ? std::vector<std::uint32_t>() : chain(folder));
}

std::optional<std::size_t> fat_volume::slot_named(std::uint32_t folder,
                                                  const short_name& name) const {
  for (const std::size_t at : slots(folder)) {
    const auto entry = std::span(image_).subspan(at, fat_entry_bytes);
    const fat_slot kind = kind_of_slot(entry);
    // The end slot closes the folder: whatever bytes lie in the slots after it are not entries.
    if (kind == fat_slot::end) break;
    if ((kind == fat_slot::file || kind == fat_slot::folder) && same_short_name(entry, name)) {
      return at;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> fat_volume::free_slot(std::uint32_t folder) const {
  for (const std::size_t at : slots(folder)) {
    const fat_slot kind = kind_of_slot(std::span(image_).subspan(at, fat_entry_bytes));
    // The end slot may be taken as well as a freed one; whichever comes first in the folder is
    // used.
    if (kind == fat_slot::end || kind == fat_slot::free) return at;
  }
  return std::nullopt;
}

std::uint32_t fat_volume::first_cluster(std::size_t slot) const {
  return word_at(image_, slot + fat_field::cluster);
}

std::optional<std::uint32_t> fat_volume::folder_at(const std::vector<std::string_view>& parts,
                                                   std::size_t count, fat_status& status) const {
  // With a count of 0 the loop does not run and the answer is the root. Otherwise each part must
  // name a folder, whose first cluster is where the next part is looked up.
  std::uint32_t folder = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<short_name> name = to_short_name(parts[i]);
    if (!name) {
      status = fat_status::bad_name;
      return std::nullopt;
    }
    const std::optional<std::size_t> slot = slot_named(folder, *name);
    if (!slot ||
        kind_of_slot(std::span(image_).subspan(*slot, fat_entry_bytes)) != fat_slot::folder) {
      status = fat_status::no_folder;
      return std::nullopt;
    }
    folder = first_cluster(*slot);
  }
  status = fat_status::done;
  return folder;
}

// Gives done even when the last name is not in its folder: where.slot is then empty, and callers
// decide whether that is an error, as for reading, or a new entry, as for writing.
fat_status fat_volume::locate(std::string_view path, place& where) const {
  const std::vector<std::string_view> parts = path_parts(path);
  if (parts.empty()) return fat_status::bad_name;
  fat_status status = fat_status::done;
  const std::optional<std::uint32_t> folder = folder_at(parts, parts.size() - 1, status);
  if (!folder) return status;
  const std::optional<short_name> name = to_short_name(parts.back());
  if (!name) return fat_status::bad_name;
  where = {*folder, *name, slot_named(*folder, *name)};
  return fat_status::done;
}

fat_lookup fat_volume::find(std::string_view path) const {
  place where;
  const fat_status status = locate(path, where);
  if (status != fat_status::done) return {status, {}};
  if (!where.slot) return {fat_status::not_found, {}};
  const auto entry = std::span(image_).subspan(*where.slot, fat_entry_bytes);
  return {fat_status::done,
          {readable_name(entry), double_word_at(entry, fat_field::size),
           kind_of_slot(entry) == fat_slot::folder}};
}

std::optional<std::vector<fat_entry>> fat_volume::list(std::string_view folder) const {
  fat_status status = fat_status::done;
  const std::vector<std::string_view> parts = path_parts(folder);
  const std::optional<std::uint32_t> cluster = folder_at(parts, parts.size(), status);
  if (!cluster) return std::nullopt;
  std::vector<fat_entry> entries;
  for (const std::size_t at : slots(*cluster)) {
    const auto entry = std::span(image_).subspan(at, fat_entry_bytes);
    const fat_slot kind = kind_of_slot(entry);
    if (kind == fat_slot::end) break;
    if (kind != fat_slot::file && kind != fat_slot::folder) continue;
    entries.push_back(
        {readable_name(entry), double_word_at(entry, fat_field::size), kind == fat_slot::folder});
  }
  return entries;
}

std::optional<std::uint32_t> fat_volume::folder_cluster(std::string_view path) const {
  fat_status status = fat_status::done;
  const std::vector<std::string_view> parts = path_parts(path);
  return folder_at(parts, parts.size(), status);
}

std::optional<std::string> fat_volume::read(std::string_view path) const {
  place where;
  if (locate(path, where) != fat_status::done || !where.slot) return std::nullopt;
  const auto entry = std::span(image_).subspan(*where.slot, fat_entry_bytes);
  if (kind_of_slot(entry) != fat_slot::file) return std::nullopt;
  std::size_t left = double_word_at(entry, fat_field::size);
  std::string bytes;
  bytes.reserve(left);
  for (const std::uint32_t cluster : chain(first_cluster(*where.slot))) {
    // The last cluster is seldom full: with clusters of 1024 bytes, a file of 1500 gives 1024 and
    // then 476. An empty file stores cluster 0, whose chain is empty, so the loop does not run.
    const std::size_t part = std::min<std::size_t>(left, layout_.cluster_bytes());
    const auto* data = image_.data() + layout_.cluster_offset(cluster);
    bytes.append(reinterpret_cast<const char*>(data), part);
    left -= part;
  }
  return bytes;
}

std::uint32_t fat_volume::count_free_clusters() const {
  const fat_table table(layout_);
  std::uint32_t count = 0;
  for (std::uint32_t cluster = 2; cluster <= layout_.last_cluster(); ++cluster) {
    if (table.get(image_, cluster) == 0) ++count;
  }
  return count;
}

// Rounds up: with clusters of 1024 bytes, 1025 bytes need 2 clusters and 0 bytes need none. The
// sum is made in 64 bits, so it does not wrap for sizes near 4 GB.
std::uint32_t fat_volume::clusters_for(std::uint64_t bytes) const {
  return static_cast<std::uint32_t>((bytes + layout_.cluster_bytes() - 1) /
                                    layout_.cluster_bytes());
}

// The root has a fixed number of entries and cannot grow, so a new name needs a free slot there. A
// name already present reuses its own slot.
bool fat_volume::folder_full(const place& where) const {
  return !where.slot && where.folder == 0 && !free_slot(0);
}

// A full subfolder can take a new name, but at the price of one more cluster, which the space
// tests must count along with the data.
bool fat_volume::needs_growth(const place& where) const {
  return !where.slot && where.folder != 0 && !free_slot(where.folder);
}

std::uint64_t fat_volume::room_for(std::string_view path) const {
  place where;
  if (locate(path, where) != fat_status::done || folder_full(where)) return 0;
  std::uint64_t clusters = free_clusters();
  // write releases the old chain before it allocates, so those clusters count as room. With 10
  // free, 3 in the old file and 1024 bytes each, the room is 13312 bytes.
  if (where.slot) clusters += chain(first_cluster(*where.slot)).size();
  if (needs_growth(where)) clusters = clusters == 0 ? 0 : clusters - 1;
  return clusters * layout_.cluster_bytes();
}

std::vector<std::uint32_t> fat_volume::unused_clusters(std::size_t count) const {
  const fat_table table(layout_);
  std::vector<std::uint32_t> found;
  for (std::uint32_t cluster = 2; cluster <= layout_.last_cluster() && found.size() < count;
       ++cluster) {
    if (table.get(image_, cluster) == 0) found.push_back(cluster);
  }
  return found;
}

// Takes the first free clusters, as DOS does, and links them into one chain.
std::vector<std::uint32_t> fat_volume::allocate(std::size_t count) {
  const fat_table table(layout_);
  // unused_clusters gives fewer than asked for when the volume runs short, so callers compare
  // their need with the free count first.
  std::vector<std::uint32_t> clusters = unused_clusters(count);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    // Each entry points to the next cluster and the last gets the end mark: for 5, 6 and 9, entry
    // 5 holds 6, entry 6 holds 9 and entry 9 ends the chain.
    table.set(image_, clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : table.end_mark());
  }
  free_clusters_ -= static_cast<std::uint32_t>(clusters.size());
  return clusters;
}

void fat_volume::release(std::uint32_t start) {
  const fat_table table(layout_);
  // The whole chain is collected before the first entry is cleared, because clearing an entry
  // loses the link to the next cluster.
  for (const std::uint32_t cluster : chain(start)) {
    table.set(image_, cluster, 0);
    ++free_clusters_;
  }
}

void fat_volume::zero_cluster(std::uint32_t cluster) {
  std::fill_n(image_.begin() + static_cast<std::ptrdiff_t>(layout_.cluster_offset(cluster)),
              layout_.cluster_bytes(), 0);
}

// A free entry of the folder; a subfolder without one grows by a cluster of free entries.
std::size_t fat_volume::new_slot(std::uint32_t folder) {
  if (const std::optional<std::size_t> slot = free_slot(folder)) return *slot;
  // Callers must have ruled out a full root and an empty supply of clusters: the root's chain is
  // empty and has no back(), and allocate(1) must return a cluster for front().
  const std::uint32_t last = chain(folder).back();
  const std::uint32_t added = allocate(1).front();
  // A cluster taken from a deleted file still holds that file's bytes, which would be read as
  // entries if they were not cleared.
  zero_cluster(added);
  fat_table(layout_).set(image_, last, added);
  return layout_.cluster_offset(added);
}

// The parts of a long name stored before an entry belong to it, and would be left over without
// it: they go with it.
void fat_volume::forget_long_name(std::uint32_t folder, std::size_t slot) {
  // The slots are walked in folder order, not by offset, since neighbouring entries may lie in
  // clusters far apart on the disk.
  const std::vector<std::size_t> all = slots(folder);
  auto at = std::find(all.begin(), all.end(), slot);
  while (at != all.begin()) {
    --at;
    const auto entry = std::span(image_).subspan(*at, fat_entry_bytes);
    if (kind_of_slot(entry) != fat_slot::long_name) break;
    image_[*at] = free_entry_mark;
  }
}

// Rewrites the whole entry: fields not set here become 0, and the time and date come from stamp_.
// The caller passes any old attributes it wants kept.
void fat_volume::put_entry(std::size_t slot, const short_name& name, std::uint8_t attributes,
                           std::uint32_t cluster, std::uint32_t size) {
  const auto entry = std::span(image_).subspan(slot, fat_entry_bytes);
  std::fill(entry.begin(), entry.end(), 0);
  std::memcpy(entry.data(), name.data(), name.size());
  entry[fat_field::attributes] = attributes;
  put_word(entry, fat_field::time, stamp_.time);
  put_word(entry, fat_field::date, stamp_.date);
  put_word(entry, fat_field::cluster, cluster);
  put_double_word(entry, fat_field::size, size);
}

fat_status fat_volume::write(std::string_view path, std::string_view bytes) {
  place where;
  if (const fat_status status = locate(path, where); status != fat_status::done) return status;
  std::uint32_t replaced = 0;
  std::uint8_t attributes = fat_attribute::archive;
  if (where.slot) {
    if (kind_of_slot(std::span(image_).subspan(*where.slot, fat_entry_bytes)) != fat_slot::file) {
      return fat_status::is_folder;
    }
    replaced = static_cast<std::uint32_t>(chain(first_cluster(*where.slot)).size());
    // A replaced file keeps its attributes, and the archive bit is added to mark it as changed.
    attributes = image_[*where.slot + fat_field::attributes] | fat_attribute::archive;
  }
  if (folder_full(where)) return fat_status::folder_full;
  const std::uint32_t needed = clusters_for(bytes.size());
  // The size is tested first because clusters_for narrows its result to 32 bits. The old file's
  // clusters count as free: 3 free and 4 replaced are enough for a file of 7.
  if (bytes.size() > UINT32_MAX ||
      needed + (needs_growth(where) ? 1 : 0) > free_clusters() + replaced) {
    return fat_status::disk_full;
  }
  // Releasing comes before allocating, since the test above may have counted on these clusters. No
  // step after this point can refuse the write.
  if (where.slot) release(first_cluster(*where.slot));
  const std::size_t slot = where.slot ? *where.slot : new_slot(where.folder);
  const std::vector<std::uint32_t> clusters = allocate(needed);
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    // Clearing first leaves zeros after the end of the data in the last cluster, instead of bytes
    // from an earlier file.
    zero_cluster(clusters[i]);
    const std::size_t from = i * layout_.cluster_bytes();
    const std::size_t part = std::min<std::size_t>(bytes.size() - from, layout_.cluster_bytes());
    std::memcpy(image_.data() + layout_.cluster_offset(clusters[i]), bytes.data() + from, part);
  }
  // An empty file has no clusters and stores 0 as its first.
  put_entry(slot, where.name, attributes, clusters.empty() ? 0 : clusters.front(),
            static_cast<std::uint32_t>(bytes.size()));
  changed_ = true;
  return fat_status::done;
}

fat_status fat_volume::rename(std::string_view path, std::string_view new_name) {
  place where;
  if (const fat_status status = locate(path, where); status != fat_status::done) return status;
  if (!where.slot) return fat_status::not_found;
  // The new name is a single name, not a path: separators are refused, so an entry cannot move to
  // another folder.
  const std::optional<short_name> name = to_short_name(new_name);
  if (!name) return fat_status::bad_name;
  if (slot_named(where.folder, *name)) return fat_status::exists;
  forget_long_name(where.folder, *where.slot);
  // Only the eleven bytes of the name change; attributes, times, first cluster and size stay, so
  // the data is not touched. Folders are renamed the same way.
  std::memcpy(image_.data() + *where.slot, name->data(), name->size());
  changed_ = true;
  return fat_status::done;
}

fat_status fat_volume::remove(std::string_view path) {
  place where;
  if (const fat_status status = locate(path, where); status != fat_status::done) return status;
  if (!where.slot) return fat_status::not_found;
  if (kind_of_slot(std::span(image_).subspan(*where.slot, fat_entry_bytes)) != fat_slot::file) {
    return fat_status::is_folder;
  }
  release(first_cluster(*where.slot));
  forget_long_name(where.folder, *where.slot);
  // Only the first byte of the entry is overwritten, which is enough to make the slot free for a
  // later name.
  image_[*where.slot] = free_entry_mark;
  changed_ = true;
  return fat_status::done;
}

fat_status fat_volume::make_folder(std::string_view path) {
  place where;
  if (const fat_status status = locate(path, where); status != fat_status::done) return status;
  if (where.slot) return fat_status::exists;
  if (folder_full(where)) return fat_status::folder_full;
  // The new folder needs one cluster for its own entries, and a second when its parent has to grow
  // to hold the new name.
  if (1u + (needs_growth(where) ? 1 : 0) > free_clusters()) return fat_status::disk_full;
  const std::size_t slot = new_slot(where.folder);
  const std::uint32_t cluster = allocate(1).front();
  zero_cluster(cluster);
  // A folder begins with an entry for itself and one for its parent. For a parent that is the
  // root, where.folder is 0, which is what FAT stores in "..".
  put_entry(layout_.cluster_offset(cluster), dot_name, fat_attribute::folder, cluster, 0);
  put_entry(layout_.cluster_offset(cluster) + fat_entry_bytes, dot_dot_name, fat_attribute::folder,
            where.folder, 0);
  put_entry(slot, where.name, fat_attribute::folder, cluster, 0);
  changed_ = true;
  return fat_status::done;
}

}  // namespace install
