// Compression of typed text for acknowledged transfers: 7-bit packing
// (method 0), a fixed variable-length character code with a run escape
// (method 1) and the same code after swapping the case of every letter
// (method 2). Both stations must use the same bit layout and code table, so
// both are fixed. The method travels as the payload identifier (5 + method).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum TextCodecMethod {
  TEXTCODEC_7BIT = 0,
  TEXTCODEC_CODED = 1,
  TEXTCODEC_SWAPPED = 2,
};

class TextCodec {
 public:
  TextCodec() = default;

  // Picks the method with the smallest size estimate and encodes the text
  // into the output buffer (the text is not touched). Returns true when the
  // encoded form should be sent (it is never longer than the text); false
  // when the text has to go plain: empty, or a byte above 0x7F or a NUL in
  // it (no code for them).
  bool Encode(const char *text, size_t length);
  // The same with the method given; false (and no output) for a text that
  // cannot be encoded or an unknown method.
  bool EncodeAs(const char *text, size_t length, int method);

  int Method() const { return method_; }
  const uint8_t *Output() const { return output_.data(); }
  size_t OutputLength() const { return output_.size(); }

  // Expands one received body. False, with an empty text, for length 0, an
  // unknown method or a stream that no table entry explains. The text is
  // bounded by a first pass over the stream, so no run can write past it.
  bool Decode(const uint8_t *bytes, size_t length, int method);
  // The decoded text, NUL-terminated; TextLength() counts NULs decoded
  // inside it.
  const char *Text() const { return text_.c_str(); }
  size_t TextLength() const { return text_.size(); }

  // The size in bits that Encode compares for the given method. A run of d
  // equal characters is counted as d codes although d - 1 are written; kept
  // so that this station picks the method a peer picks for the same text.
  static size_t EstimateBits(const char *text, size_t length, int method);

  void Reset();

 private:
  std::vector<uint8_t> output_;
  int method_ = TEXTCODEC_7BIT;
  std::string text_;
};
