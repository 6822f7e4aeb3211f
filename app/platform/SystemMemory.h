#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace veltu {

// The memory at hand as Linux tells it: MemAvailable of /proc/meminfo, the
// room left under the process's address-space and data limits, and the room
// left under the memory limits of its control group and every group above.
class SystemMemoryInfo : public MemoryInfo {
 public:
  std::uint64_t AvailableBytes() const override;
};

namespace detail {

// The value of a "Key: number kB" line of /proc/meminfo, in bytes; UINT64_MAX
// when there are more bytes than 64 bits count.
std::optional<std::uint64_t> MeminfoBytes(std::string_view meminfo, std::string_view key);

// The value of a "key number" line of a control group's memory.stat.
std::optional<std::uint64_t> StatValue(std::string_view stat, std::string_view key);

// The room a control group leaves: limit less usage, plus the file pages it
// may reclaim; nothing when the limit is "max" or unreadable.
std::optional<std::uint64_t> GroupRoom(std::string_view limit, std::string_view usage,
                                       std::uint64_t reclaimable);

// The folder of the process's memory control group, from /proc/self/cgroup's
// text, below the given mount folders: the version 1 memory controller's
// ("n:...memory...:/path"), which unified then says false, else the unified
// hierarchy's ("0::/path"). The groups above it are its parent folders; the
// root group's folder is the mount folder. Empty when neither is listed.
std::string ControlGroupFolder(std::string_view cgroups, std::string_view unifiedRoot,
                               std::string_view memoryRoot, bool& unified);

}  // namespace detail

}  // namespace veltu
