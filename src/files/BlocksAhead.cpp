#include "files/BlocksAhead.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/PlainItems.h"

namespace qx {
namespace {

// The first place from `from` on that follows an LF that no further CR or LF follows: where
// runs may begin. `length` when there is none.
std::size_t lineStartFrom(const unsigned char* bytes, std::size_t from, std::size_t length) {
  while (from < length) {
    const void* lf = std::memchr(bytes + from, '\n', length - from);
    if (lf == nullptr) return length;
    const std::size_t after =
        static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes) + 1;
    if (after < length && bytes[after] != '\n' && bytes[after] != '\r') return after;
    from = after;
  }
  return length;
}

}  // namespace

BlocksAhead::BlocksAhead(int descriptor, std::size_t blockSize, unsigned threads)
    : descriptor_(descriptor), blockSize_(blockSize) {
  // Enough blocks for every thread to read one while the reader reads two.
  ring_.resize(threads + 3);
  for (Block& block : ring_) {
    block.bytes.resize(blockSize);
    block.runs.reserve(mostRuns);
    block.values.resize(blockSize / 2 + 1);  // a plain item takes two bytes at least
    block.taken.resize(blockSize / 2 + 1);
  }
  done_.assign(ring_.size(), false);
  slotBlock_.assign(ring_.size(), 0);
  // The threads take no signals: those are the program's, on its own thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    free_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BlocksAhead::~BlocksAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  free_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

const BlocksAhead::Block& BlocksAhead::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t index = taken_++;
  free_.notify_all();  // the block before is given back
  const std::size_t slot = index % ring_.size();
  ready_.wait(lock, [&] { return done_[slot] && slotBlock_[slot] == index; });
  return ring_[slot];
}

void BlocksAhead::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Block k goes where block k - ring size was, once the reader has gone past that one;
    // none goes past the block that ends the file.
    free_.wait(lock, [&] {
      return stopping_ || (claimed_ <= lastBlock_ &&
                           (claimed_ < ring_.size() || taken_ >= claimed_ - ring_.size() + 2));
    });
    if (stopping_) return;
    const std::uint64_t index = claimed_++;
    const std::size_t slot = index % ring_.size();
    done_[slot] = false;
    lock.unlock();
    fill(ring_[slot], index);
    lock.lock();
    done_[slot] = true;
    slotBlock_[slot] = index;
    if (ring_[slot].length < blockSize_ || ring_[slot].error != 0) {
      lastBlock_ = std::min(lastBlock_, index);
    }
    ready_.notify_all();
  }
}

void BlocksAhead::fill(Block& block, std::uint64_t index) const {
  block.length = 0;
  block.error = 0;
  block.runs.clear();
  const auto offset = static_cast<off_t>(index * blockSize_);
  while (block.length < blockSize_) {
    const ssize_t got =
        ::pread(descriptor_, block.bytes.data() + block.length, blockSize_ - block.length,
                offset + static_cast<off_t>(block.length));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      block.error = errno;
      return;
    }
    if (got == 0) break;
    block.length += static_cast<std::size_t>(got);
  }

  const unsigned char* const bytes = block.bytes.data();
  const std::size_t length = block.length;
  std::size_t items = 0;
  for (std::size_t start = lineStartFrom(bytes, 0, length);
       length - start >= plainItemReach && block.runs.size() < mostRuns;) {
    const unsigned char* at = bytes + start;
    const std::size_t count =
        scanPlainItems(at, bytes + length, block.values.data() + items, block.taken.data() + items,
                       block.values.size() - items);
    if (count > 0) {
      block.runs.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(items),
                            static_cast<std::uint32_t>(count)});
      items += count;
    }
    const auto stopped = static_cast<std::size_t>(at - bytes);
    if (length - stopped < plainItemReach || items == block.values.size()) break;
    // An item that is no plain number: the next run begins at a later line.
    start = lineStartFrom(bytes, stopped, length);
  }
}

}  // namespace qx
