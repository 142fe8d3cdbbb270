#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "files/BlocksAhead.h"
#include "files/DataDirectory.h"
#include "files/DataProblems.h"
#include "files/NumberItem.h"
#include "files/PlainItems.h"

namespace qx {

// Reads a data file item by item: numbers and texts separated by commas, blanks and line
// ends, each item read as the kind the caller asks for. The file is read forward through a
// fixed buffer, so memory stays bounded whatever the file holds. One file is open at a time.
//
// Every failure closes the file before it leaves the reader, so that the file can be opened
// again at once. A Failure carries the file name as given to openForReading and, for read
// failures, the 1-based line and column of the place where it arose.
class ItemReader {
 public:
  static constexpr std::size_t bufferSize = 64 * 1024;
  static constexpr std::size_t maxItemLength = 255;
  static constexpr std::size_t aheadCapacity = 128;  // items read ahead at most

  explicit ItemReader(DataDirectory directory = DataDirectory());
  ~ItemReader();

  ItemReader(const ItemReader&) = delete;
  ItemReader& operator=(const ItemReader&) = delete;

  // Opens the file that `name` stands for (see DataDirectory::resolve), closing any file
  // that was open. The file is opened without waiting and then looked at: anything but a
  // regular file (a directory, device or pipe) is refused. Throws
  // Failure(FailureKind::open, reason, name). A file that gives no bytes when read (a
  // kernel log) fails the same way at the read, after a moment's wait.
  void openForReading(const std::string& name);

  // The next item as a number, rounded to single precision. Throws Failure of kind
  // endOfFile when only blanks or nothing remain, and of kind overflow when the value is
  // beyond single precision.
  float readNumber() {
    if (aheadNext_ != aheadCount_) return takeAhead();
    return readNumberItem();
  }

  // The values of the next `count` items when they are plain numbers read ahead already;
  // false otherwise. Nothing is read: a look ahead, for asking early for what the items will
  // need.
  bool peekNumbers(std::size_t count, float* values) const {
    if (aheadCount_ - aheadNext_ < count) return false;
    std::copy_n(aheadValues_ + aheadNext_, count, values);
    return true;
  }

  // The next item as a text of 0 to 255 characters, unchanged. Throws Failure of kind
  // endOfFile when only blanks or nothing remain, or when the file ends inside the text.
  std::string readText();

  // How a file is read. Plain number items (files/PlainItems.h) are read ahead in runs, and
  // a large file is read in blocks on other cores, which find the runs that begin at its
  // lines (files/BlocksAhead.h) while this reader goes on; off, each item is read on its
  // own from blocks this reader reads itself. The items read, their places and what is
  // told of them are the same every way: the plainest way is the reference of the others.
  struct Way {
    bool plainAhead = true;
    bool otherCores = true;
    std::uint64_t otherCoresFrom = std::uint64_t{1} << 20;  // bytes of a file, at least
    std::size_t blockSize = 256 * 1024;                     // of the other cores' blocks
  };
  // For the file opened next.
  void setWay(const Way& way) { way_ = way; }

  // Releases the file. Closing a reader that is not open does nothing.
  void close();

  bool isOpen() const { return descriptor_ >= 0; }

  // At most how many bytes are left to read: what the file held when it was opened, less
  // what has been taken. Each item takes at least one byte, so a table of records never
  // needs more entries than this allows.
  std::uint64_t bytesLeft() const;

  // Called before every block of the file is read (64 KiB, or a block of the other cores);
  // it may throw to end the load, as the break key does.
  void setBetweenBlocks(std::function<void()> hook) { betweenBlocks_ = std::move(hook); }

  // From now on, a number item that is not wholly a number (3O read as 3, a word or an
  // empty item read as 0) is told to `problems`; reading goes on unchanged.
  void reportNumbersTo(DataProblems problems) { problems_ = std::move(problems); }

  // True when the last number item began with a letter (a word, read as 0).
  bool lastNumberWasWord() const { return lastNumberWasWord_; }

  // True when anything but blanks, tabs and line ends is left to read. Moves past what it
  // skips: for a last look before closing.
  bool hasMoreItems();

  // The name given to the last openForReading, kept after the file is closed.
  const std::string& fileName() const { return fileName_; }

  // The 1-based line and column of the next unread character. Lines are counted as a text
  // editor counts them (LF, CR LF and a lone CR each end a line); columns count bytes. The
  // place stays where reading stopped when the file is closed.
  long line() const { return line_; }
  long column() const { return column_; }

 private:
  static constexpr int endOfData = -1;
  static constexpr int ctrlZ = 0x1A;

  static constexpr int waitForBytesMs = 1000;

  // The next character, or endOfData. Inline: it is called for nearly every character.
  int peek() {
    if (ended_) return endOfData;
    if (bufferPosition_ == bufferLength_) return refill();
    const int c = data_[bufferPosition_];
    // A Ctrl-Z ends the data: it and everything after it count as the end of the file.
    if (c == ctrlZ) {
      ended_ = true;
      return endOfData;
    }
    return c;
  }
  // The first item read ahead, taken as readNumber would take it.
  float takeAhead() {
    const std::uint8_t taken = aheadTaken_[aheadNext_];
    bufferPosition_ += taken & plainLengthMask;
    if ((taken & plainLineEnd) != 0) {
      ++line_;
      column_ = 1;
    } else {
      column_ += taken;
    }
    afterCarriageReturn_ = false;
    lastNumberWasWord_ = false;
    return aheadValues_[aheadNext_++];
  }
  // Reads plain items ahead from where reading is, as far as they are plain and in the
  // buffer; whether there are any.
  bool readAhead();
  // Takes the run that the other cores found where reading is, if there is one, as the items
  // waiting; else gives in `scanEnd` how far this reader may read ahead itself.
  bool takeRun(std::size_t& scanEnd);
  void readOnOtherCores();
  void dropAhead() { aheadNext_ = aheadCount_ = 0; }
  float readNumberItem();
  // Reads the next part of the file into the buffer and peeks again.
  [[gnu::cold]] int refill();
  std::size_t readBlock();
  void advance();
  void skipBlanks();
  void takeRestOfLineEnd(int first);
  void applySeparatorAfterBlankOrQuote();
  void requireOpen();
  [[noreturn]] void fail(FailureKind kind, const std::string& reason, long line, long column);

  DataDirectory directory_;
  int descriptor_ = -1;
  std::uint64_t bytesUnread_ = 0;  // of the file's size, not yet read into the buffer
  std::function<void()> betweenBlocks_;
  std::vector<unsigned char> buffer_;
  const unsigned char* data_ = nullptr;  // the block being read: buffer_ or another core's
  std::string scratch_;                  // the item being collected
  std::size_t bufferPosition_ = 0;
  std::size_t bufferLength_ = 0;
  bool ended_ = false;  // the end of the file or a Ctrl-Z has been reached
  std::string fileName_;
  long line_ = 1;
  long column_ = 1;
  bool afterCarriageReturn_ = false;  // the last character taken was a CR
  DataProblems problems_;
  bool lastNumberWasWord_ = false;
  Way way_;
  // Plain number items read ahead from bufferPosition_ on, not yet taken: those from
  // aheadNext_ to aheadCount_, read here into ownValues_ and ownTaken_, or a run that
  // another core found. Anything but readNumber drops them.
  std::size_t aheadNext_ = 0, aheadCount_ = 0;
  const float* aheadValues_ = ownValues_;
  const std::uint8_t* aheadTaken_ = ownTaken_;
  float ownValues_[aheadCapacity]{};
  std::uint8_t ownTaken_[aheadCapacity]{};
  // Blocks read on other cores, for a large file: the one being read, the next of its runs,
  // and whether it ends the file.
  std::unique_ptr<BlocksAhead> blocksAhead_;
  const BlocksAhead::Block* block_ = nullptr;
  std::size_t nextRun_ = 0;
  bool lastBlock_ = false;
};

}  // namespace qx
