// MD5 message digest (RFC 1321) in its lower-case hexadecimal text form.
//
// A cMD5 holds the 32-digit digest of the bytes it was constructed from. It is a
// plain value: construct it on any thread, read it from any thread.
//
//   std::string ha1 = cMD5("Mufasa:testrealm@host.com:Circle Of Life").Hex();
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vjm {

class cMD5 {
  public:
    // The bytes up to the terminating zero (a null pointer is the empty text).
    explicit cMD5(const char* text);
    // Every byte of the view, including any embedded zero.
    explicit cMD5(std::string_view bytes);
    explicit cMD5(const std::string& bytes) : cMD5(std::string_view(bytes)) {}
    virtual ~cMD5();

    // 32 lower-case hexadecimal digits, two per digest byte.
    const std::string& Hex() const { return myHex; }
    const std::array<std::uint8_t, 16>& Digest() const { return myDigest; }

  private:
    std::array<std::uint8_t, 16> myDigest{};
    std::string myHex;
};

}  // namespace vjm
