#pragma once
// Access keys, their hashes, the shop accounts' database passwords and operator password hashes.
// All digests and random bytes come from OpenSSL.

#include <string>
#include <string_view>

namespace brivento::server {

// A new access key: 32 random bytes as 64 lowercase hexadecimal characters (safe in a URL).
std::string newAccessKey();

// SHA-256 of the text, lowercase hexadecimal (what the control table keeps of a key).
std::string sha256Hex(std::string_view text);

// The database password of a shop's account, derived from its access key
// (HMAC-SHA256(key, "brivento-db") in lowercase hexadecimal), so only a request that carries
// the key can open the shop's connections and no database password is stored anywhere.
std::string shopDbPassword(std::string_view accessKey);

// Constant-time comparison of two texts of equal length (false when the lengths differ).
bool sameSecret(std::string_view a, std::string_view b);

// The operator password hash the desk compares with: MD5 (lowercase hex) of the password taken
// as 7-bit ASCII, each character above 127 (one UTF-8 sequence) replaced by '?'.
std::string operatorPasswordMd5(std::string_view password);

// A random password of letters and digits (without look-alikes such as 0/O and 1/l).
std::string newPassword(size_t length = 12);

} // namespace brivento::server
