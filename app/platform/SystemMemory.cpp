/*
 * Works out how many bytes the program can still take as the least of several limits: MemAvailable
 * from /proc/meminfo, the room under RLIMIT_AS and RLIMIT_DATA, and the room under the memory
 * limits of the process's control group and of every group above it. The detail functions parse
 * file texts that are passed in, while the functions in the unnamed namespace read the files. Any
 * source that cannot be read or parsed is left out, and AvailableBytes returns kUnknown when none
 * remains.
 */
#include "platform/SystemMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace veltu {

namespace detail {

namespace {

// Skips leading spaces and tabs, then reads decimal digits, so a trailing " kB" is ignored. Text
// such as "max", an empty value or a number that overflows gives nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The rest of the line that starts with `key` followed by `after`.
std::optional<std::string_view> LineValue(std::string_view text, std::string_view key, char after) {
  // Only the first matching line is used. The character after the key must be `after`, so the key
  // "MemAvailable" does not match a line "MemAvailableX: 5".
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == after)
      return line.substr(key.size() + 1);
    // On the last line without a newline, start passes the end and the loop stops.
    start = end + 1;
  }
  return std::nullopt;
}

// The folder of a group's path below a mount folder; the root group's is the
// mount folder itself, so that walking up from it ends at once.
std::string GroupFolder(std::string_view root, std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // For example, root "/sys/fs/cgroup" with path "/" gives the root itself, and path "/a/b/" gives
  // "/sys/fs/cgroup/a/b".
  return std::string(root) + std::string(path);
}

}  // namespace

std::optional<std::uint64_t> MeminfoBytes(std::string_view meminfo, std::string_view key) {
  const auto value = LineValue(meminfo, key, ':');
  if (!value) return std::nullopt;
  const auto kilobytes = ParseNumber(*value);
  if (!kilobytes) return std::nullopt;
  // A count too large for bytes is as good as no limit, not a wrapped one.
  if (*kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024)
    return std::numeric_limits<std::uint64_t>::max();
  // For example, 2048 kB becomes 2097152 bytes.
  return *kilobytes * 1024;
}

std::optional<std::uint64_t> StatValue(std::string_view stat, std::string_view key) {
  const auto value = LineValue(stat, key, ' ');
  return value ? ParseNumber(*value) : std::nullopt;
}

std::optional<std::uint64_t> GroupRoom(std::string_view limit, std::string_view usage,
                                       std::uint64_t reclaimable) {
  // Parses a group's limit and usage texts, and gives nullopt when either fails or the limit
  // counts as none.
  const auto max = ParseNumber(limit);
  const auto used = ParseNumber(usage);
  // "max", or version 1's "no limit" near 2^63.
  if (!max || !used || *max >= (std::uint64_t{1} << 62)) return std::nullopt;
  // Usage above the limit gives zero free bytes rather than a wrapped value.
  const std::uint64_t free = *max > *used ? *max - *used : 0;
  // Reclaimable memory adds room but never above the limit: max 1000, used 900 and reclaimable 300
  // give min(1000, 400) = 400.
  return std::min(*max, free + reclaimable);
}

// Reads lines of the form "id:controllers:path". A version 1 line naming memory returns at once
// with unified false. Otherwise the "0::path" line gives the version 2 folder, and an empty text
// comes back when neither is found.
std::string ControlGroupFolder(std::string_view cgroups, std::string_view unifiedRoot,
                               std::string_view memoryRoot, bool& unified) {
  std::size_t start = 0;
  std::string v2;
  while (start < cgroups.size()) {
    std::size_t end = cgroups.find('\n', start);
    if (end == std::string_view::npos) end = cgroups.size();
    const std::string_view line = cgroups.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find(':');
    // Lines without two colons are skipped.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    // The loop goes on after this line, so a version 1 memory line later in the text still wins.
    if (line.substr(0, first) == "0" && controllers.empty()) {
      v2 = GroupFolder(unifiedRoot, path);
      continue;
    }
    // Version 1 lists its controllers with commas: "4:memory:/x", "5:cpu,memory:/x".
    std::string_view rest = controllers;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      // With no comma, substr takes the rest, so the last controller in the list is compared too.
      if (rest.substr(0, comma) == "memory") {
        unified = false;
        return GroupFolder(memoryRoot, path);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  // unified is true even when no folder was found; the caller checks for the empty text.
  unified = true;
  return v2;
}

}  // namespace detail

namespace {

// Reads the whole file as it stands, and gives nullopt when it cannot be opened.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The room left under a resource limit, given what the process has taken of it.
std::optional<std::uint64_t> LimitRoom(int resource, std::uint64_t used) {
  rlimit limit{};
  // An unlimited or unreadable limit gives nullopt, so it never lowers the result.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const auto max = static_cast<std::uint64_t>(limit.rlim_cur);
  return max > used ? max - used : 0;
}

// The room under the memory limits of the process's control group and of
// every group above it, whichever is least.
std::optional<std::uint64_t> ControlGroupRoom() {
  const auto cgroups = ReadText("/proc/self/cgroup");
  if (!cgroups) return std::nullopt;
  bool unified = true;
  std::string folder =
      detail::ControlGroupFolder(*cgroups, "/sys/fs/cgroup", "/sys/fs/cgroup/memory", unified);
  if (folder.empty()) return std::nullopt;
  const std::string root = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
  std::optional<std::uint64_t> least;
  // Walks from the process's group up to the mount folder. A level missing its limit or usage file
  // is skipped rather than ending the walk.
  while (folder.size() >= root.size()) {
    const auto limit = ReadText(folder + (unified ? "/memory.max" : "/memory.limit_in_bytes"));
    const auto usage = ReadText(folder + (unified ? "/memory.current" : "/memory.usage_in_bytes"));
    if (limit && usage) {
      const auto stat = ReadText(folder + "/memory.stat");
      const std::uint64_t reclaimable =
          stat ? detail::StatValue(*stat, unified ? "inactive_file" : "total_inactive_file")
                     .value_or(0)
               : 0;
      // Keeps the least room over every level that gave one.
      if (const auto room = detail::GroupRoom(*limit, *usage, reclaimable))
        least = least ? std::min(*least, *room) : *room;
    }
    const std::size_t slash = folder.find_last_of('/');
    // Stops once the mount folder itself has been read: /sys/fs/cgroup/a/b, then /sys/fs/cgroup/a,
    // then /sys/fs/cgroup.
    if (slash == std::string::npos || folder.size() == root.size()) break;
    folder.resize(slash);
  }
  return least;
}

}  // namespace

std::uint64_t SystemMemoryInfo::AvailableBytes() const {
  // room starts at kUnknown, and take only ever lowers it.
  std::uint64_t room = kUnknown;
  auto take = [&](std::optional<std::uint64_t> bytes) {
    if (bytes) room = std::min(room, *bytes);
  };
  if (const auto meminfo = ReadText("/proc/meminfo"))
    take(detail::MeminfoBytes(*meminfo, "MemAvailable"));
  // /proc/self/statm: total program size and data (with stack), in pages.
  if (const auto statm = ReadText("/proc/self/statm")) {
    std::istringstream fields(*statm);
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    // All six fields must parse; only size and data are used.
    if (fields >> size >> resident >> shared >> text >> lib >> data) {
      // statm counts pages, so both values are scaled to bytes before being compared with the
      // limits.
      const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
      take(LimitRoom(RLIMIT_AS, size * page));
      take(LimitRoom(RLIMIT_DATA, data * page));
    }
  }
  take(ControlGroupRoom());
  // kUnknown when no source gave a value.
  return room;
}

}  // namespace veltu
