#include "files/ItemReader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/CodePage437.h"
#include "base/Rounding.h"
#include "files/NumberItem.h"
#include "files/OutputFile.h"
#include "files/RegularFile.h"

namespace qx {

namespace {

// The smallest magnitude that rounds to infinity in single precision: halfway between the
// largest float and 2^128, where ties go to the even neighbour, 2^128.
constexpr double singleOverflowThreshold = 0x1.ffffffp+127;

// The characters that end a number item or need a closer look: comma, blank, CR, LF, Ctrl-Z.
constexpr auto endsNumberItem = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {',', ' ', '\r', '\n', '\x1A'}) table[c] = true;
  return table;
}();

// An item as a finding shows it: in UTF-8, with a tab written as \t (code page 437 would
// show it as a circle).
std::string shownItem(std::string_view item) {
  std::string shown;
  std::size_t from = 0;
  for (std::size_t tab = item.find('\t'); tab != std::string_view::npos;
       tab = item.find('\t', from)) {
    shown += utf8FromCp437(item.substr(from, tab - from)) + "\\t";
    from = tab + 1;
  }
  return shown + utf8FromCp437(item.substr(from));
}

constexpr const char* tabNote = " holds a tab, which is no separator";

}  // namespace

// The usual item, a minus or none, then digits with a point among them or none, 18 digits at
// most, read from `at` up to the first character that cannot go on with it (or `end`):
// where it stopped, and in `value` the value parseNumberItem gives what it read, worked out
// the same way without the general steps, when what it read is such an item. Such an item
// is a plain number, with no finding.
static const char* scanPlainNumber(const char* at, const char* const end,
                                   std::optional<float>& value) {
  value.reset();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  // (Beyond 18 digits the sum wraps round; such an item is given to the general parse.)
  std::uint64_t whole = 0;
  const char* const digitsFrom = at;
  while (at != end && static_cast<unsigned char>(*at - '0') < 10) {
    whole = whole * 10 + static_cast<std::uint64_t>(*at++ - '0');
  }
  long digitCount = at - digitsFrom;
  long fractionDigits = 0;
  if (at != end && *at == '.') {
    const char* const fractionFrom = ++at;
    while (at != end && static_cast<unsigned char>(*at - '0') < 10) {
      whole = whole * 10 + static_cast<std::uint64_t>(*at++ - '0');
    }
    fractionDigits = at - fractionFrom;
    digitCount += fractionDigits;
  }
  if (digitCount == 0 || digitCount > mostNumberItemDigits || fractionDigits > 22) return at;
  if (whole == 0) {
    value = 0.0f;
    return at;
  }
  static constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (whole > (std::uint64_t{1} << 53)) return at;
  const double digits = static_cast<double>(whole);
  const double quotient = digits / exactPowers[fractionDigits];
  value = static_cast<float>(negative ? -quotient : quotient);
  return at;
}

static std::optional<float> plainNumber(std::string_view item) {
  std::optional<float> value;
  const char* const end = item.data() + item.size();
  if (scanPlainNumber(item.data(), end, value) != end) return std::nullopt;
  return value;
}

ItemReader::ItemReader(DataDirectory directory)
    : directory_(std::move(directory)), buffer_(bufferSize), data_(buffer_.data()) {}

ItemReader::~ItemReader() {
  close();
}

void ItemReader::openForReading(const std::string& name) {
  close();
  fileName_ = name;
  line_ = 1;
  column_ = 1;
  afterCarriageReturn_ = false;
  ended_ = false;
  bufferPosition_ = 0;
  bufferLength_ = 0;

  if (DataDirectory::lookupName(name).empty()) {
    throw Failure(FailureKind::open, "no file name given", name);
  }
  const std::optional<std::filesystem::path> path = directory_.resolve(name);
  if (!path) throw Failure(FailureKind::open, "no such file", name);

  // Opened first and then looked at, so that what is checked is what is read: opening
  // never waits (a pipe without a writer), never takes a terminal, and only a regular file
  // is read. A name that is swapped for something else meanwhile changes nothing.
  descriptor_ = openRegularFile(path->string(), name, bytesUnread_);
  readOnOtherCores();
}

// A large file is read in blocks on other cores, up to three beside this one, when the
// machine has them; when they cannot be had, this reader reads it itself.
void ItemReader::readOnOtherCores() {
  if (!way_.plainAhead || !way_.otherCores || bytesUnread_ < way_.otherCoresFrom) return;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2 && way_.otherCoresFrom != 0) return;
  const unsigned threads = std::clamp(cores, 2u, 4u) - 1;
  try {
    blocksAhead_ = std::make_unique<BlocksAhead>(
        descriptor_, std::max(way_.blockSize, 4 * plainItemReach), threads);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

bool ItemReader::hasMoreItems() {
  dropAhead();
  if (descriptor_ < 0) return false;
  for (;;) {
    const int c = peek();
    if (c == endOfData) return false;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
    advance();
  }
}

void ItemReader::close() {
  dropAhead();
  // The other cores read the file: they stop before it is closed.
  blocksAhead_.reset();
  block_ = nullptr;
  lastBlock_ = false;
  data_ = buffer_.data();
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

std::uint64_t ItemReader::bytesLeft() const {
  return bytesUnread_ + (bufferLength_ - bufferPosition_);
}

// Fills the buffer from the file; 0 at its end. A file that has no bytes to give yet (a
// kernel log, a device behind a regular name) is waited for a moment and then given up.
std::size_t ItemReader::readBlock() {
  if (betweenBlocks_) betweenBlocks_();
  if (blocksAhead_) {
    // The next block that the other cores read; one shorter than the rest ends the file.
    if (lastBlock_) return 0;
    const BlocksAhead::Block& block = blocksAhead_->next();
    if (block.error != 0) {
      fail(FailureKind::open, "file cannot be read: " + systemReason(block.error), line_, column_);
    }
    block_ = &block;
    nextRun_ = 0;
    data_ = block.bytes.data();
    lastBlock_ = block.length < block.bytes.size();
    bytesUnread_ = bytesUnread_ > block.length ? bytesUnread_ - block.length : 0;
    return block.length;
  }
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
    if (got >= 0) {
      const auto count = static_cast<std::uint64_t>(got);
      bytesUnread_ = bytesUnread_ > count ? bytesUnread_ - count : 0;
      return static_cast<std::size_t>(got);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd wanted{descriptor_, POLLIN, 0};
      const int ready = ::poll(&wanted, 1, waitForBytesMs);
      if (ready > 0) continue;
      if (ready < 0 && errno == EINTR) continue;
      fail(FailureKind::open, "file cannot be read: it gives no bytes", line_, column_);
    }
    fail(FailureKind::open, "file cannot be read: " + systemReason(errno), line_, column_);
  }
}

void ItemReader::fail(FailureKind kind, const std::string& reason, long line, long column) {
  close();
  throw Failure(kind, reason, fileName_, line, column);
}

void ItemReader::requireOpen() {
  if (descriptor_ < 0) throw Failure(FailureKind::endOfFile, "no file is open", fileName_);
}

int ItemReader::refill() {
  dropAhead();
  bufferPosition_ = 0;
  bufferLength_ = readBlock();
  if (bufferLength_ == 0) {
    ended_ = true;
    return endOfData;
  }
  return peek();
}

void ItemReader::advance() {
  const unsigned char c = data_[bufferPosition_++];
  if (c == '\r') {
    ++line_;
    column_ = 1;
    afterCarriageReturn_ = true;
    return;
  }
  if (c == '\n') {
    if (!afterCarriageReturn_) ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  afterCarriageReturn_ = false;
}

void ItemReader::skipBlanks() {
  while (peek() == ' ') advance();
}

// One line end is CR LF*, LF LF* or LF CR LF*; `first` has been taken. A further CR is not
// part of it, so an empty line in a file of CR LF lines holds an empty item.
void ItemReader::takeRestOfLineEnd(int first) {
  if (first == '\n' && peek() == '\r') advance();
  while (peek() == '\n') advance();
}

// After a blank or a closing quote the separator goes on over blanks and tabs up to a comma
// or a line end, either of which it takes; any other character begins the next item.
void ItemReader::applySeparatorAfterBlankOrQuote() {
  int c = peek();
  while (c == ' ' || c == '\t') {
    advance();
    c = peek();
  }
  if (c == ',') {
    advance();
  } else if (c == '\r' || c == '\n') {
    advance();
    takeRestOfLineEnd(c);
  }
}

bool ItemReader::readAhead() {
  if (!way_.plainAhead || descriptor_ < 0 || ended_) return false;
  std::size_t scanEnd = bufferLength_;
  if (block_ != nullptr && takeRun(scanEnd)) return true;
  const unsigned char* at = data_ + bufferPosition_;
  aheadValues_ = ownValues_;
  aheadTaken_ = ownTaken_;
  aheadNext_ = 0;
  aheadCount_ = scanPlainItems(at, data_ + scanEnd, ownValues_, ownTaken_, aheadCapacity);
  return aheadCount_ != 0;
}

bool ItemReader::takeRun(std::size_t& scanEnd) {
  const std::vector<BlocksAhead::Run>& runs = block_->runs;
  while (nextRun_ < runs.size() && runs[nextRun_].start < bufferPosition_) ++nextRun_;
  if (nextRun_ < runs.size() && runs[nextRun_].start == bufferPosition_) {
    const BlocksAhead::Run& run = runs[nextRun_++];
    aheadValues_ = block_->values.data() + run.first;
    aheadTaken_ = block_->taken.data() + run.first;
    aheadNext_ = 0;
    aheadCount_ = run.count;
    return true;
  }
  // Items read here stop short of the next run, so that reading takes that run when it gets
  // there: none may start within plainItemReach of the end given.
  if (nextRun_ < runs.size()) {
    scanEnd = std::min(bufferLength_, std::size_t{runs[nextRun_].start} + plainItemReach - 1);
  }
  return false;
}

float ItemReader::readNumberItem() {
  requireOpen();
  if (readAhead()) return takeAhead();
  // The usual item: a plain number that starts at once and ends at a comma or a single line
  // end, all of it in the buffer. It is read where it lies, as the steps below would read it.
  if (!ended_ && bufferPosition_ < bufferLength_) {
    const unsigned char* start = data_ + bufferPosition_;
    const std::size_t lying = bufferLength_ - bufferPosition_;
    const std::size_t room = std::min(lying, maxItemLength);
    const char* const from = reinterpret_cast<const char*>(start);
    std::optional<float> plain;
    const std::size_t length =
        static_cast<std::size_t>(scanPlainNumber(from, from + room, plain) - from);
    if (plain && length < room) {
      const unsigned char end = start[length];
      auto after = [&](std::size_t k) { return length + k < lying ? start[length + k] : 0; };
      std::size_t taken = 0;  // the item and its separator
      bool lineEnd = false;
      if (end == ',') {
        taken = length + 1;
      } else if (end == '\r' && after(1) == '\n' && length + 2 < lying && after(2) != '\n') {
        taken = length + 2;  // CR LF
        lineEnd = true;
      } else if (end == '\n' && length + 1 < lying && after(1) != '\n' && after(1) != '\r') {
        taken = length + 1;
        lineEnd = true;
      }
      if (taken != 0) {
        bufferPosition_ += taken;
        afterCarriageReturn_ = false;
        if (lineEnd) {
          ++line_;
          column_ = 1;
        } else {
          column_ += static_cast<long>(taken);
        }
        lastNumberWasWord_ = false;
        return *plain;
      }
    }
  }
  skipBlanks();
  if (peek() == endOfData) fail(FailureKind::endOfFile, "unexpected end of file", line_, column_);

  const long itemLine = line_;
  const long itemColumn = column_;
  char chars[maxItemLength];
  std::size_t length = 0;
  // An item of full length ends there; the character after it begins the next item.
  while (length < maxItemLength) {
    // The characters of the item that lie in the buffer, in one go: none of them ends the
    // item, a line or the data, so each only moves the column on.
    if (!ended_ && bufferPosition_ < bufferLength_) {
      const unsigned char* next = data_ + bufferPosition_;
      const std::size_t room = std::min(bufferLength_ - bufferPosition_, maxItemLength - length);
      std::size_t taken = 0;
      while (taken < room && !endsNumberItem[next[taken]]) {
        chars[length + taken] = static_cast<char>(next[taken]);
        ++taken;
      }
      if (taken > 0) {
        bufferPosition_ += taken;
        column_ += static_cast<long>(taken);
        afterCarriageReturn_ = false;
        length += taken;
        continue;
      }
    }
    const int c = peek();
    if (c == endOfData) break;
    advance();
    if (c == ',') break;
    if (c == ' ') {
      applySeparatorAfterBlankOrQuote();
      break;
    }
    if (c == '\r' || c == '\n') {
      takeRestOfLineEnd(c);
      break;
    }
    chars[length++] = static_cast<char>(c);
  }

  const std::string_view item(chars, length);
  if (const std::optional<float> plain = plainNumber(item)) {
    lastNumberWasWord_ = false;
    return *plain;
  }
  const double value = parseNumberItem(item);
  lastNumberWasWord_ = !item.empty() && std::isalpha(static_cast<unsigned char>(item[0]));
  if (!(std::fabs(value) < singleOverflowThreshold)) {
    fail(FailureKind::overflow,
         "the number " + utf8FromCp437(item) + " is too large (the largest is about 3.4E38)",
         itemLine, itemColumn);
  }
  if (problems_ && !isWholeNumberItem(item)) {
    const std::string shown = shownItem(item);
    std::string message;
    if (item.find('\t') != std::string_view::npos) {
      message = "the item \"" + shown + "\"" + tabNote + ": it is read as " +
                shortestForm(static_cast<float>(value));
    } else if (item.empty()) {
      message = "an empty item (an empty line, or two commas in a row) is read as 0";
    } else if (value == 0 && !isDecimalDigit(item[0]) && item[0] != '.' && item[0] != '+' &&
               item[0] != '-' && item[0] != '&') {
      message = "the text \"" + shown + "\" stands where a number belongs: it is read as 0";
    } else {
      message = "the item \"" + shown + "\" is not a plain number: it is read as " +
                shortestForm(static_cast<float>(value));
    }
    problems_({fileName_, itemLine, itemColumn, message});
  }
  return static_cast<float>(value);
}

std::string ItemReader::readText() {
  requireOpen();
  dropAhead();
  skipBlanks();
  int c = peek();
  if (c == endOfData) fail(FailureKind::endOfFile, "unexpected end of file", line_, column_);

  const long itemLine = line_;
  const long itemColumn = column_;
  const auto begun = [&] {
    return " begun at line " + std::to_string(itemLine) + ", column " + std::to_string(itemColumn);
  };
  // Collected in a buffer kept for the next item and returned at its own length: the texts
  // a file holds cost what they are long, whatever the longest item may be.
  std::string& text = scratch_;
  text.clear();

  // The usual text, unquoted and ending at a comma or a single line end, all of it in the
  // buffer: taken where it lies, as the steps below would take it.
  if (c != '"' && !ended_ && bufferPosition_ < bufferLength_) {
    const unsigned char* start = data_ + bufferPosition_;
    const std::size_t lying = bufferLength_ - bufferPosition_;
    const std::size_t room = std::min(lying, maxItemLength);
    std::size_t length = 0;
    // (A tab ends the quick way too: the steps below say that it is no separator.)
    while (length < room && start[length] != ',' && start[length] != '\r' &&
           start[length] != '\n' && start[length] != ctrlZ && start[length] != '\t') {
      ++length;
    }
    if (length < room) {
      const unsigned char end = start[length];
      auto after = [&](std::size_t k) { return length + k < lying ? start[length + k] : 0; };
      std::size_t taken = 0;  // the text and its separator
      bool lineEnd = false;
      if (end == ',') {
        taken = length + 1;
      } else if (end == '\r' && after(1) == '\n' && length + 2 < lying && after(2) != '\n') {
        taken = length + 2;  // CR LF
        lineEnd = true;
      } else if (end == '\n' && (length > 0 || !afterCarriageReturn_) && length + 1 < lying &&
                 after(1) != '\n' && after(1) != '\r') {
        taken = length + 1;  // (an LF right after a CR ends no further line)
        lineEnd = true;
      }
      if (taken != 0) {
        std::string found(reinterpret_cast<const char*>(start), length);
        bufferPosition_ += taken;
        afterCarriageReturn_ = false;
        if (lineEnd) {
          ++line_;
          column_ = 1;
        } else {
          column_ += static_cast<long>(taken);
        }
        return found;
      }
    }
  }

  if (c == '"') {
    advance();
    while (text.size() < maxItemLength) {
      c = peek();
      if (c == endOfData) {
        fail(FailureKind::endOfFile, "unexpected end of file inside a quoted text" + begun(), line_,
             column_);
      }
      advance();
      if (c == '"') {
        applySeparatorAfterBlankOrQuote();
        return std::string(text);
      }
      text.push_back(static_cast<char>(c));
    }
    return std::string(text);
  }

  while (text.size() < maxItemLength) {
    c = peek();
    if (c == endOfData) {
      fail(FailureKind::endOfFile,
           "unexpected end of file inside a text" + begun() +
               " (a text must end with a comma or a line end)",
           line_, column_);
    }
    advance();
    if (c == ',' || c == '\r' || c == '\n') {
      if (c != ',') takeRestOfLineEnd(c);
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  if (problems_ && text.find('\t') != std::string::npos) {
    problems_({fileName_, itemLine, itemColumn,
               "the text \"" + shownItem(text) + "\"" + tabNote + ": it is read as one text"});
  }
  return std::string(text);
}

}  // namespace qx
