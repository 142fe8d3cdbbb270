#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qx {

// Reads a regular file in blocks ahead of its reader, on threads of its own, and finds in
// each block the runs of plain number items (files/PlainItems.h) that begin at a line: what
// the item reader would find there if an item began at that place and numbers were asked
// for. The reader takes the blocks in order; what it makes of them is its own, so that the
// items it reads are the same as when it reads the file block by block itself.
class BlocksAhead {
 public:
  // Plain items that follow one another from `start` (a place in the block), the first of
  // them `first` in the block's values and taken.
  struct Run {
    std::uint32_t start = 0, first = 0, count = 0;
  };
  struct Block {
    std::vector<unsigned char> bytes;
    std::size_t length = 0;  // 0 at the end of the file
    int error = 0;           // the errno of a read that failed
    std::vector<Run> runs;   // by their starts
    std::vector<float> values;
    std::vector<std::uint8_t> taken;
  };

  // Starts reading `descriptor` (a regular file, which must stay open while this lives) from
  // its start in blocks of `blockSize` bytes, on `threads` threads. Throws std::bad_alloc
  // or std::system_error when that cannot start.
  BlocksAhead(int descriptor, std::size_t blockSize, unsigned threads);
  // Stops the threads and waits for them.
  ~BlocksAhead();

  BlocksAhead(const BlocksAhead&) = delete;
  BlocksAhead& operator=(const BlocksAhead&) = delete;

  // The next block of the file, waited for; the block handed out before is given back and
  // must no longer be used. After a block shorter than the block size (the end of the file)
  // or one with an error, nothing more is to be asked for.
  const Block& next();

 private:
  static constexpr std::uint32_t mostRuns = 4096;  // a block's; beyond, the reader finds them

  void work();
  // Reads block `index` of the file into `block` and finds its runs.
  void fill(Block& block, std::uint64_t index) const;

  const int descriptor_;
  const std::size_t blockSize_;
  std::vector<Block> ring_;  // block k in ring_[k % size]
  std::mutex mutex_;
  std::condition_variable ready_, free_;
  std::vector<bool> done_;  // by slot: block `slotBlock_` is read
  std::vector<std::uint64_t> slotBlock_;
  std::uint64_t claimed_ = 0;  // the blocks that threads have taken to read
  std::uint64_t taken_ = 0;    // the blocks handed out; the one before it is in use
  std::uint64_t lastBlock_ = ~std::uint64_t{0};  // the block that ends the file, once read
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qx
