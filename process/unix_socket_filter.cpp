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
#include <cstdint>

#include "process/isolation.h"

namespace process {
namespace {

#if !defined(__x86_64__)
#error "the filter of Unix sockets knows the system calls of x86-64 only"
#endif

// The 32-bit entry points of x86-64 (int 0x80): socketcall, socket and socketpair.
constexpr unsigned kI386SocketCall = 102;
constexpr unsigned kI386Socket = 359;
constexpr unsigned kI386SocketPair = 360;
constexpr unsigned kX86_64Socket = 41;
constexpr unsigned kX86_64SocketPair = 53;
// io_uring makes sockets of its own, out of the filter's sight: it is
// refused whole (the same numbers on every entry point of x86-64).
constexpr unsigned kIoUringSetup = 425;
constexpr unsigned kX32Bit = 0x40000000;

constexpr unsigned kArch = offsetof(seccomp_data, arch);
constexpr unsigned kNumber = offsetof(seccomp_data, nr);
constexpr unsigned kFirst = offsetof(seccomp_data, args);  // the low half of the first argument
constexpr unsigned kSecond = kFirst + sizeof(uint64_t);    // and of the second
constexpr unsigned kRefuse = SECCOMP_RET_ERRNO | EACCES;

// socket(AF_UNIX, ...) fails with EACCES, and so does a pair of Unix
// datagram sockets (either could send to a socket at a path it sees; a
// pair of stream sockets cannot), and io_uring; on the 32-bit entry
// points, every socket call does; everything else is allowed.
const sock_filter kFilter[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArch),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 15),  // else 17
    /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
    /* 3 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, ~kX32Bit),
    /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kX86_64Socket, 3, 0),      // 8
    /* 5 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kX86_64SocketPair, 5, 0),  // 11
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIoUringSetup, 16, 0),     // 23
    /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFirst),
    /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 13, 0),  // 23
    /* 10 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 11 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFirst),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 3),  // else 16
    /* 13 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kSecond),
    /* 14 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xf),               // the type, without its flags
    /* 15 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOCK_DGRAM, 7, 0),  // 23
    /* 16 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 17 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
    /* 18 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kI386SocketCall, 4, 0),  // 23
    /* 19 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kI386Socket, 3, 0),      // 23
    /* 20 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kI386SocketPair, 2, 0),  // 23
    /* 21 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kIoUringSetup, 1, 0),    // 23
    /* 22 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 23 */ BPF_STMT(BPF_RET | BPF_K, kRefuse),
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
