#include "Secrets.h"

#include <array>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace brivento::server {

namespace {

std::string hex(const unsigned char* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0F];
    }
    return out;
}

// SHA-256 looked up once: the library's named algorithms are found anew on every use otherwise,
// which costs more than hashing a key (every request hashes its key).
const EVP_MD* sha256() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md != nullptr ? md : EVP_sha256();
}

std::string digestHex(const EVP_MD* md, std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), out.data(), &size, md, nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    return hex(out.data(), size);
}

void randomBytes(unsigned char* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
}

} // namespace

std::string newAccessKey() {
    std::array<unsigned char, 32> bytes{};
    randomBytes(bytes.data(), bytes.size());
    return hex(bytes.data(), bytes.size());
}

std::string sha256Hex(std::string_view text) {
    return digestHex(sha256(), text);
}

std::string shopDbPassword(std::string_view accessKey) {
    static constexpr std::string_view kPurpose = "brivento-db";
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), accessKey.data(), static_cast<int>(accessKey.size()),
             reinterpret_cast<const unsigned char*>(kPurpose.data()), kPurpose.size(), out.data(),
             &size) == nullptr) {
        throw std::runtime_error("HMAC failed");
    }
    return hex(out.data(), size);
}

bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string operatorPasswordMd5(std::string_view password) {
    std::string ascii;
    ascii.reserve(password.size());
    for (size_t i = 0; i < password.size();) {
        const auto c = static_cast<unsigned char>(password[i]);
        if (c < 0x80) {
            ascii.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // One character above 127: skip its whole UTF-8 sequence.
        ascii.push_back('?');
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        i += len;
    }
    return digestHex(EVP_md5(), ascii);
}

std::string newPassword(size_t length) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    while (out.size() < length) {
        unsigned char b = 0;
        randomBytes(&b, 1);
        // Rejection sampling keeps every letter equally likely.
        if (b < 256 - 256 % kAlphabet.size()) {
            out.push_back(kAlphabet[b % kAlphabet.size()]);
        }
    }
    return out;
}

} // namespace brivento::server
