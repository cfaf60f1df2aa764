#include "Secrets.h"

#include <gtest/gtest.h>

#include <set>

using namespace brivento::server;

namespace {

TEST(Secrets, AccessKeysAreLongRandomAndUrlSafe) {
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        const std::string key = newAccessKey();
        EXPECT_EQ(key.size(), 64u); // 256 bits
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 50u);
}

TEST(Secrets, Sha256OfKnownTexts) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Secrets, DatabasePasswordIsHmacOfTheKey) {
    // HMAC-SHA256(key = "key", message = "brivento-db").
    const std::string password = shopDbPassword("key");
    EXPECT_EQ(password, "cddd96e029d788600c1c8582b3eb512772a4a6ab685c664f67572ff89c740549");
    EXPECT_NE(password, shopDbPassword("key2"));
    EXPECT_NE(password, sha256Hex("key")); // the stored hash never opens the account
}

TEST(Secrets, SameSecretComparesWholeTexts) {
    EXPECT_TRUE(sameSecret("abc", "abc"));
    EXPECT_FALSE(sameSecret("abc", "abd"));
    EXPECT_FALSE(sameSecret("abc", "abcd"));
    EXPECT_FALSE(sameSecret("", "a"));
}

struct Md5Case {
    const char* name;
    std::string password;
    std::string md5;
};

class OperatorPasswordTest : public testing::TestWithParam<Md5Case> {};

TEST_P(OperatorPasswordTest, HashesAsSevenBitAscii) {
    EXPECT_EQ(operatorPasswordMd5(GetParam().password), GetParam().md5);
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, OperatorPasswordTest,
    testing::Values(Md5Case{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
                    Md5Case{"ascii", "abc", "900150983cd24fb0d6963f7d28e17f72"},
                    // Each character above 127 counts as one '?': "ação" hashes like "a??o".
                    Md5Case{"accents", "ação", "b4a84869c331443bcbbb49ff63dca3aa"},
                    Md5Case{"emoji", "🛒1", "20ebaa4dbe2f8092be73c6c71d6148f9"}),
    [](const testing::TestParamInfo<Md5Case>& info) { return std::string(info.param.name); });

TEST(Secrets, GeneratedPasswordsUseTheAlphabet) {
    const std::string p = newPassword(40);
    EXPECT_EQ(p.size(), 40u);
    EXPECT_EQ(p.find_first_of("0O1lIo"), std::string::npos);
    EXPECT_NE(newPassword(), newPassword());
}

} // namespace
