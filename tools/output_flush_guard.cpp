#include "output_flush_guard.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

#if defined(__x86_64__)
constexpr uint32_t ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t ThisArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t ThisArch = 0;  // not known here: no guard
#endif

// The low half of a 64-bit argument on a little-endian machine.
constexpr uint32_t ArgLow(int n) { return offsetof(seccomp_data, args) + 8 * n; }

}  // namespace

bool GuardOutputFlushes() {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ArgLow reads the low half");
  if (ThisArch == 0) return false;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgLow(1)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TCFLSH, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgLow(2)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TCIFLUSH, 1, 0),
      // Error number 0: the call is skipped and returns 0.
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // A filter needs no privilege once nothing run from here can gain any. It guards no
  // secret: the kernel need not slow the program's speculative execution for it.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &filter) == 0;
}
