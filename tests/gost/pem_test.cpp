#include <gtest/gtest.h>

#include <string>

#include "derkit/gost/pem.h"
#include "testing/bytes.h"

namespace {

using namespace derkit::gost;

struct pem_case_t {
    std::string octets, base64; // RFC 4648 10
};

const pem_case_t CASES[] = {
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\0\x10\x83\xFB\xEF\xBE\xFF", 7), "ABCD++++/w=="},
    {std::string(48, 'f'), "ZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZm"},
    {std::string(49, 'f'), "ZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZm\nZg=="},
};

std::string block(const std::string& base64) {
    return "-----BEGIN CERTIFICATE-----\n" + base64 + "\n-----END CERTIFICATE-----\n";
}

TEST(Pem, IsWrittenAndRead) {
    for (const pem_case_t& c : CASES) {
        EXPECT_EQ(to_pem("CERTIFICATE", c.octets).view(), block(c.base64));
        const result<secret> read = from_pem(block(c.base64), "CERTIFICATE");
        ASSERT_TRUE(read) << c.base64;
        EXPECT_EQ(to_hex(read->view()), to_hex(c.octets));
    }
}

TEST(Pem, WritesNoLineOfNoOctets) {
    EXPECT_EQ(to_pem("CERTIFICATE", "").view(), "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
}

TEST(Pem, IsFoundAmongOtherText) {
    const std::string text = "subject\n" + std::string(to_pem("CERTIFICATE", "c").view()) + "\r\n\r\n" +
                             "-----BEGIN PRIVATE KEY-----\r\na2\r\n\t V5 \r\n-----END PRIVATE KEY-----";
    EXPECT_EQ(from_pem(text, "CERTIFICATE")->view(), "c");
    EXPECT_EQ(from_pem(text, "PRIVATE KEY")->view(), "key");
    EXPECT_EQ(from_pem(text, "EC PRIVATE KEY").why(), cause::malformed);
}

TEST(Pem, RefusesWhatIsNotBase64) {
    for (const char* const base64 :
         {"", "Zg", "Zg=", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm9v-", "Zm9!", "Zm9v\nProc-Type: 4", "Z=9v"}) {
        EXPECT_EQ(from_pem(block(base64), "CERTIFICATE").why(), cause::malformed) << base64;
    }
}

TEST(Pem, RefusesABlockWithoutEnd) {
    EXPECT_EQ(from_pem("-----BEGIN X-----\nZm9v\n", "X").why(), cause::malformed);
    EXPECT_EQ(from_pem("-----END X-----\nZm9v\n-----BEGIN X-----", "X").why(), cause::malformed);
    EXPECT_EQ(from_pem("", "X").why(), cause::malformed);
}

} // namespace
