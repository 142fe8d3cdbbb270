// benchfloor: the least a command's work can cost in I/O. Reads the files it is given to
// their end and writes as many bytes as the command wrote, to standard output and to files,
// and nothing else.
//
//   benchfloor [read FILE]... [out BYTES] [file PATH BYTES]...
//   benchfloor measure OUTFILE COMMAND [ARGUMENT]...
//
// The second form runs COMMAND with its standard output in OUTFILE and prints its wall-clock
// seconds, peak resident kilobytes and exit status on one line. It starts the command from
// this small process, so that the peak is the command's own and not that of whoever runs
// the benchmark.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<char> buffer(1 << 16, 'x');

bool readAll(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  ssize_t got;
  unsigned sum = 0;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    // Touch what was read, as a reader would.
    for (ssize_t i = 0; i < got; i += 64) sum += static_cast<unsigned char>(buffer[i]);
  }
  ::close(fd);
  if (sum == 1) buffer[0] = 'x';  // keeps the loop from being dropped
  return got == 0;
}

bool writeBytes(int fd, unsigned long long bytes) {
  std::memset(buffer.data(), 'x', buffer.size());
  while (bytes > 0) {
    const std::size_t piece = bytes < buffer.size() ? bytes : buffer.size();
    const ssize_t put = ::write(fd, buffer.data(), piece);
    if (put <= 0) return false;
    bytes -= static_cast<unsigned long long>(put);
  }
  return true;
}

}  // namespace

int measure(const char* outFile, char** command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int fd = ::open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(126);
    ::close(fd);
    ::execv(command[0], command);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "measure") == 0) return measure(argv[2], argv + 3);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "read" && i + 1 < argc) {
      if (!readAll(argv[++i])) return 1;
    } else if (word == "out" && i + 1 < argc) {
      if (!writeBytes(1, std::strtoull(argv[++i], nullptr, 10))) return 1;
    } else if (word == "file" && i + 2 < argc) {
      const int fd = ::open(argv[i + 1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || !writeBytes(fd, std::strtoull(argv[i + 2], nullptr, 10))) return 1;
      ::close(fd);
      i += 2;
    } else {
      std::fprintf(stderr, "usage: benchfloor [read FILE]... [out BYTES] [file PATH BYTES]...\n");
      return 2;
    }
  }
  return 0;
}
