// Text decoder under arbitrary received bodies: the first input byte picks
// the method, the rest is the body. The decoded text must stay within what
// the body can express, be NUL-terminated, and, when it can be sent
// compressed, come back unchanged through every method.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datalink/text_codec.h"

namespace {

void Fail(const char *what) {
  std::fprintf(stderr, "text codec fuzz: %s\n", what);
  std::abort();
}

bool Encodable(const std::string &text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c == 0 || c > 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const int method = data[0] % 4;  // 3 is not a method and must be refused
  const uint8_t *body = data + 1;
  const size_t length = size - 1;

  static TextCodec codec;
  const bool ok = codec.Decode(body, length, method);
  if (!ok) {
    if (codec.TextLength() != 0) Fail("a refused body left text");
    return 0;
  }
  if (method == 3 || length == 0) Fail("accepted an unknown method or an empty body");
  if (codec.Text()[codec.TextLength()] != '\0') Fail("text not terminated");
  // The shortest code has 2 bits; a run adds at most 255 for 22 bits.
  const size_t bits = length * 8;
  if (codec.TextLength() > bits / 2 + (bits / 22) * 255) Fail("text longer than the body allows");

  const std::string text(codec.Text(), codec.TextLength());
  if (!Encodable(text)) return 0;
  TextCodec again;
  for (int m = -1; m < 3; ++m) {
    if (m < 0 ? (again.Encode(text.data(), text.size()), again.OutputLength() == 0)
              : !again.EncodeAs(text.data(), text.size(), m))
      Fail("a decodable text could not be encoded");
    TextCodec back;
    if (!back.Decode(again.Output(), again.OutputLength(), again.Method())) Fail("own output refused");
    if (std::string(back.Text(), back.TextLength()) != text) Fail("round trip changed the text");
  }
  return 0;
}
