#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace qx {

// Gathers a command's output and hands it to the stream in large pieces, with the numbers
// written straight into it: the exports write millions of numbers, and a stream insertion
// and a string for each cost many times what the digits do.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::ostream& out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() { flush(); }

  OutputBuffer& operator<<(std::string_view text) {
    if (text.size() > room()) {
      flush();
      if (text.size() > room()) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        return *this;
      }
    }
    text.copy(text_ + used_, text.size());
    used_ += text.size();
    return *this;
  }
  OutputBuffer& operator<<(char c) {
    if (room() == 0) flush();
    text_[used_++] = c;
    return *this;
  }
  OutputBuffer& whole(long long value);
  // As jsonNumber: the shortest form that reads back as the same value, null when none.
  OutputBuffer& number(float value);

  // Hands over what has gathered once there is enough of it; false when the stream failed.
  bool flushIfFull() { return used_ < flushAt || flush(); }
  // Hands over what has gathered; false when the stream failed.
  bool flush();

 private:
  static constexpr std::size_t capacity = 1 << 17, flushAt = capacity - 4096;
  // Room for a number: the longest shortest form of a float is 15 characters.
  static constexpr std::size_t numberRoom = 32;
  std::size_t room() const { return capacity - used_; }

  std::ostream& out_;
  char text_[capacity];
  std::size_t used_ = 0;
};

}  // namespace qx
