/*
 * Table-driven tests for the memory helpers in detail, which take raw text instead of reading
 * files. Covered are a kilobyte value from meminfo-style text, a value from a "key number" stat
 * listing, the room left under a group limit, and the memory group's folder from a cgroup listing.
 * Each test runs an array of named cases under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemMemory.h"

namespace veltu {
namespace {

// Expected result for cases where the helper must return no value.
constexpr std::nullopt_t kNothing = std::nullopt;

// The last line has no line end, one line has no kB unit, and several keys begin other keys, so
// lookups must match a whole key at a line's start.
const char kMeminfo[] =
    "MemTotal:       24576000 kB\n"
    "MemFree:        20000000 kB\n"
    "MemAvailable:   22339608 kB\n"
    "Active:          1000000 kB\n"
    "Active(anon):     400000 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB";

TEST(SystemMemory, MeminfoBytesReadsTheKeysLineInKilobytes) {
  struct Case {
    const char* Name;
    std::string Text;
    const char* Key;
    std::optional<std::uint64_t> Bytes;
  };
  // Values come back in bytes, for example 22339608 kB times 1024 gives 22875758592. The two last
  // cases straddle 64 bits: 18014398509481983 kB times 1024 is 2^64 - 1024 and still fits, while
  // one more kilobyte reaches 2^64 and must clamp to UINT64_MAX.
  const Case cases[] = {
      {"a line among others", kMeminfo, "MemAvailable", 22339608ull * 1024},
      {"the first line", kMeminfo, "MemTotal", 24576000ull * 1024},
      {"the last line, without a line end", kMeminfo, "Hugepagesize", 2048ull * 1024},
      {"a key that begins another key's name", kMeminfo, "Active", 1000000ull * 1024},
      {"a key with parentheses", kMeminfo, "Active(anon)", 400000ull * 1024},
      {"a Tab before the number", "MemAvailable:\t512 kB\n", "MemAvailable", 512ull * 1024},
      {"a key that is missing", kMeminfo, "SwapFree", kNothing},
      {"only the start of a key", kMeminfo, "MemAvail", kNothing},
      {"a key that is no line's start", "XMemAvailable: 5 kB\n", "MemAvailable", kNothing},
      {"no number", "MemAvailable: kB\n", "MemAvailable", kNothing},
      {"nothing after the colon", "MemAvailable:", "MemAvailable", kNothing},
      {"a negative number", "MemAvailable: -5 kB\n", "MemAvailable", kNothing},
      {"an empty text", "", "MemAvailable", kNothing},
      // More bytes than 64 bits count: as much as can be counted, not a
      // wrapped-around small number that would refuse everything.
      {"more kilobytes than bytes can count", "MemAvailable: 18014398509481984 kB\n",
       "MemAvailable", UINT64_MAX},
      {"the most kilobytes that bytes can count", "MemAvailable: 18014398509481983 kB\n",
       "MemAvailable", 18014398509481983ull * 1024},
  };
  // EXPECT_EQ rather than ASSERT lets every case run even after one fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(detail::MeminfoBytes(c.Text, c.Key), c.Bytes);
  }
}

TEST(SystemMemory, StatValueReadsTheKeysLine) {
  // The key and number are split by a space, not a colon. "file" begins "file_mapped", and
  // "inactive_file" ends "total_inactive_file", so only an exact key at a line's start may match.
  const std::string stat =
      "anon 1000\n"
      "file 2000\n"
      "file_mapped 300\n"
      "active_file 400\n"
      "inactive_file 500\n"
      "total_inactive_file 600";
  struct Case {
    const char* Name;
    std::string Text;
    const char* Key;
    std::optional<std::uint64_t> Value;
  };
  const Case cases[] = {
      {"a key that begins other keys", stat, "file", 2000},
      {"a key that ends another key", stat, "inactive_file", 500},
      {"the last line, without a line end", stat, "total_inactive_file", 600},
      {"a missing key", stat, "shmem", kNothing},
      {"a key followed by a colon", "inactive_file: 5\n", "inactive_file", kNothing},
      {"no number", "inactive_file x\n", "inactive_file", kNothing},
      {"an empty text", "", "inactive_file", kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(detail::StatValue(c.Text, c.Key), c.Value);
  }
}

TEST(SystemMemory, GroupRoomIsTheLimitLessUsagePlusReclaimable) {
  struct Case {
    const char* Name;
    const char* Limit;
    const char* Usage;
    std::uint64_t Reclaimable;
    std::optional<std::uint64_t> Room;
  };
  // The room is the limit less usage, floored at zero, plus the reclaimable bytes, capped at the
  // limit. For example, 1000 - 400 + 5000 is capped to 1000, and 1000 - 1200 floors to 0, so
  // adding 100 gives 100. Both "max" and the huge version-1 value count as no limit.
  const Case cases[] = {
      {"room under the limit", "1000\n", "400\n", 0, 600},
      {"reclaimable file pages add to it", "1000\n", "400\n", 100, 700},
      {"never more than the limit", "1000\n", "400\n", 5000, 1000},
      {"usage over the limit leaves the reclaimable pages", "1000\n", "1200\n", 100, 100},
      {"usage at the limit", "1000\n", "1000\n", 0, 0},
      {"no limit in version 2", "max\n", "400\n", 0, kNothing},
      {"no limit in version 1", "9223372036854771712\n", "400\n", 0, kNothing},
      {"an unreadable limit", "", "400\n", 0, kNothing},
      {"an unreadable usage", "1000\n", "", 0, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(detail::GroupRoom(c.Limit, c.Usage, c.Reclaimable), c.Room);
  }
}

TEST(SystemMemory, ControlGroupFolderFindsTheMemoryGroup) {
  struct Case {
    const char* Name;
    const char* Cgroups;
    std::string Folder;
    bool Unified;
  };
  // Lines read id:controllers:path, split only at the first two colons so that paths keep their
  // own colons. A version-1 memory line wins over the "0::" line in either order and clears the
  // unified flag. A root path of "/" maps to the bare mount folder, and finding no match gives an
  // empty folder with the flag set.
  const Case cases[] = {
      {"version 2", "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/v2/user.slice/user-1000.slice/session-2.scope", true},
      {"version 2 without a line end", "0::/app.slice", "/v2/app.slice", true},
      {"version 1 memory controller", "5:devices:/\n4:memory:/docker/abc\n3:cpu:/\n",
       "/v1/docker/abc", false},
      {"version 1 controllers listed together", "5:cpu,memory,pids:/batch/7\n", "/v1/batch/7",
       false},
      {"version 1 memory before the unified line", "4:memory:/x\n0::/y\n", "/v1/x", false},
      {"version 1 memory after the unified line", "0::/y\n4:memory:/x\n", "/v1/x", false},
      {"a path holding colons", "0::/a:b/c\n", "/v2/a:b/c", true},
      // The root group is the mount folder itself.
      {"version 2 root group", "0::/\n", "/v2", true},
      {"version 1 root group", "4:memory:/\n", "/v1", false},
      {"a named hierarchy only", "1:name=systemd:/init.scope\n", "", true},
      {"a controller whose name holds memory", "4:memory_x:/x\n", "", true},
      {"a malformed line", "garbage\n0::/ok\n", "/v2/ok", true},
      {"an empty text", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The flag starts opposite to the expected value, so the check proves the helper writes it in
    // every case, including when nothing is found.
    bool unified = !c.Unified;
    EXPECT_EQ(detail::ControlGroupFolder(c.Cgroups, "/v2", "/v1", unified), c.Folder);
    EXPECT_EQ(unified, c.Unified);
  }
}

}  // namespace
}  // namespace veltu
