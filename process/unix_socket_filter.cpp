// The seccomp program that keeps an isolated player from every Unix socket
// of the host: a socket at a path it can see would take its connection
// whatever the file system's mounts say, and the network namespace hides
// only the abstract ones.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "process/isolation.h"

namespace process {
namespace {

// The 32-bit entry points of x86-64 (int 0x80): socketcall and socket.
constexpr unsigned kI386SocketCall = 102;
constexpr unsigned kI386Socket = 359;
constexpr unsigned kX86_64Socket = 41;
constexpr unsigned kX32Bit = 0x40000000;

constexpr unsigned kArch = offsetof(seccomp_data, arch);
constexpr unsigned kNumber = offsetof(seccomp_data, nr);
constexpr unsigned kFamily = offsetof(seccomp_data, args);  // the low half of the first argument

// socket(AF_UNIX, ...) fails with EACCES; on the 32-bit entry points, every
// socket call does; everything else is allowed.
const sock_filter kFilter[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArch),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 7),
    /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
    /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kX86_64Socket, 1, 0),
    /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kX86_64Socket | kX32Bit, 0, 2),
    /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFamily),
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 1, 0),
    /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 8 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    /* 9 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
    /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kI386SocketCall, 2, 0),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kI386Socket, 1, 0),
    /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
};

}  // namespace

int UnixSocketFilter() {
  const int fd = ::memfd_create("player-seccomp", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const ssize_t written = ::write(fd, kFilter, sizeof kFilter);
  if (written != static_cast<ssize_t>(sizeof kFilter) ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    const int error = written < 0 ? errno : EIO;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace process
