/*
 * Classifies an already open file by the type number its file system reports, so the path or link
 * used to open it plays no part.
 */
#include "files/KernelFiles.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace qx {

bool isKernelFile(int descriptor) {
  struct statfs system {};
  // A failed query answers false, so the file is then treated like one on an ordinary file system.
  if (::fstatfs(descriptor, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case 0x62656570:  // configfs
      return true;
    default:
      return false;
  }
}

}  // namespace qx
