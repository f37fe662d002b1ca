/*
 * Checks single DES, triple DES and a byte-wise feedback stream built on them. Fixed answer tables
 * test the block functions in both directions, then random keys and blocks are compared with
 * OpenSSL. For the stream, OracleStream builds the expected bytes from OpenSSL's triple-DES block
 * and a register of eight bytes, with one bit of K2's first round key cleared on request.
 * LocateFirstBit finds where OpenSSL stores that bit, so the stream comparisons rest on it. The
 * code under test works in place, which is why the tests keep copies of plaintext and ciphertext.
 * Random data comes from fixed seeds.
 */
#include "datalink/transfer_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

// OpenSSL serves as the reference: its EDE3 block cipher directly, and its
// single-DES schedule for the stream.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <openssl/evp.h>

namespace {

using Bytes = std::vector<uint8_t>;

// One row of a known-answer table: 16 hex digits each for key, plaintext block and ciphertext
// block. CheckTable compares ToHex output with these strings as text, so the digits A to F must be
// uppercase here.
struct Kat {
  const char *key;
  const char *plain;
  const char *cipher;
};

// Published DES known answers: the variable plaintext, variable key,
// permutation and substitution tables of NIST's DES validation suite, and
// the ECB example ("Now is the time for all ") of the DES modes standard.
const Kat kVariablePlaintext[] = {
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
    {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
    {"0101010101010101", "0400000000000000", "55579380D77138EF"},
    {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
    {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
    {"0101010101010101", "0080000000000000", "D9031B0271BD5A0A"},
    {"0101010101010101", "0040000000000000", "424250B37C3DD951"},
    {"0101010101010101", "0020000000000000", "B8061B7ECD9A21E5"},
    {"0101010101010101", "0010000000000000", "F15D0F286B65BD28"},
    {"0101010101010101", "0008000000000000", "ADD0CC8D6E5DEBA1"},
    {"0101010101010101", "0004000000000000", "E6D5F82752AD63D1"},
    {"0101010101010101", "0002000000000000", "ECBFE3BD3F591A5E"},
    {"0101010101010101", "0001000000000000", "F356834379D165CD"},
    {"0101010101010101", "0000800000000000", "2B9F982F20037FA9"},
    {"0101010101010101", "0000400000000000", "889DE068A16F0BE6"},
    {"0101010101010101", "0000200000000000", "E19E275D846A1298"},
    {"0101010101010101", "0000100000000000", "329A8ED523D71AEC"},
    {"0101010101010101", "0000080000000000", "E7FCE22557D23C97"},
    {"0101010101010101", "0000040000000000", "12A9F5817FF2D65D"},
    {"0101010101010101", "0000020000000000", "A484C3AD38DC9C19"},
    {"0101010101010101", "0000010000000000", "FBE00A8A1EF8AD72"},
    {"0101010101010101", "0000008000000000", "750D079407521363"},
    {"0101010101010101", "0000004000000000", "64FEED9C724C2FAF"},
    {"0101010101010101", "0000002000000000", "F02B263B328E2B60"},
    {"0101010101010101", "0000001000000000", "9D64555A9A10B852"},
    {"0101010101010101", "0000000800000000", "D106FF0BED5255D7"},
    {"0101010101010101", "0000000400000000", "E1652C6B138C64A5"},
    {"0101010101010101", "0000000200000000", "E428581186EC8F46"},
    {"0101010101010101", "0000000100000000", "AEB5F5EDE22D1A36"},
    {"0101010101010101", "0000000080000000", "E943D7568AEC0C5C"},
    {"0101010101010101", "0000000040000000", "DF98C8276F54B04B"},
    {"0101010101010101", "0000000020000000", "B160E4680F6C696F"},
    {"0101010101010101", "0000000010000000", "FA0752B07D9C4AB8"},
    {"0101010101010101", "0000000008000000", "CA3A2B036DBC8502"},
    {"0101010101010101", "0000000004000000", "5E0905517BB59BCF"},
    {"0101010101010101", "0000000002000000", "814EEB3B91D90726"},
    {"0101010101010101", "0000000001000000", "4D49DB1532919C9F"},
    {"0101010101010101", "0000000000800000", "25EB5FC3F8CF0621"},
    {"0101010101010101", "0000000000400000", "AB6A20C0620D1C6F"},
    {"0101010101010101", "0000000000200000", "79E90DBC98F92CCA"},
    {"0101010101010101", "0000000000100000", "866ECEDD8072BB0E"},
    {"0101010101010101", "0000000000080000", "8B54536F2F3E64A8"},
    {"0101010101010101", "0000000000040000", "EA51D3975595B86B"},
    {"0101010101010101", "0000000000020000", "CAFFC6AC4542DE31"},
    {"0101010101010101", "0000000000010000", "8DD45A2DDF90796C"},
    {"0101010101010101", "0000000000008000", "1029D55E880EC2D0"},
    {"0101010101010101", "0000000000004000", "5D86CB23639DBEA9"},
    {"0101010101010101", "0000000000002000", "1D1CA853AE7C0C5F"},
    {"0101010101010101", "0000000000001000", "CE332329248F3228"},
    {"0101010101010101", "0000000000000800", "8405D1ABE24FB942"},
    {"0101010101010101", "0000000000000400", "E643D78090CA4207"},
    {"0101010101010101", "0000000000000200", "48221B9937748A23"},
    {"0101010101010101", "0000000000000100", "DD7C0BBD61FAFD54"},
    {"0101010101010101", "0000000000000080", "2FBC291A570DB5C4"},
    {"0101010101010101", "0000000000000040", "E07C30D7E4E26E12"},
    {"0101010101010101", "0000000000000020", "0953E2258E8E90A1"},
    {"0101010101010101", "0000000000000010", "5B711BC4CEEBF2EE"},
    {"0101010101010101", "0000000000000008", "CC083F1E6D9E85F6"},
    {"0101010101010101", "0000000000000004", "D2FD8867D50D2DFE"},
    {"0101010101010101", "0000000000000002", "06E7EA22CE92708F"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
};
// A single key bit walks through the key while the plaintext stays zero. The lowest bit of a DES
// key byte is parity and does not enter the cipher, so there are 7 rows per byte, 56 in all. The
// byte holding the walking bit drops its 01, as in 80 or 40, which leaves one bit set and the
// parity odd.
const Kat kVariableKey[] = {
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"0180010101010101", "0000000000000000", "2055123350C00858"},
    {"0140010101010101", "0000000000000000", "DF3B99D6577397C8"},
    {"0120010101010101", "0000000000000000", "31FE17369B5288C9"},
    {"0110010101010101", "0000000000000000", "DFDD3CC64DAE1642"},
    {"0108010101010101", "0000000000000000", "178C83CE2B399D94"},
    {"0104010101010101", "0000000000000000", "50F636324A9B7F80"},
    {"0102010101010101", "0000000000000000", "A8468EE3BC18F06D"},
    {"0101800101010101", "0000000000000000", "A2DC9E92FD3CDE92"},
    {"0101400101010101", "0000000000000000", "CAC09F797D031287"},
    {"0101200101010101", "0000000000000000", "90BA680B22AEB525"},
    {"0101100101010101", "0000000000000000", "CE7A24F350E280B6"},
    {"0101080101010101", "0000000000000000", "882BFF0AA01A0B87"},
    {"0101040101010101", "0000000000000000", "25610288924511C2"},
    {"0101020101010101", "0000000000000000", "C71516C29C75D170"},
    {"0101018001010101", "0000000000000000", "5199C29A52C9F059"},
    {"0101014001010101", "0000000000000000", "C22F0A294A71F29F"},
    {"0101012001010101", "0000000000000000", "EE371483714C02EA"},
    {"0101011001010101", "0000000000000000", "A81FBD448F9E522F"},
    {"0101010801010101", "0000000000000000", "4F644C92E192DFED"},
    {"0101010401010101", "0000000000000000", "1AFA9A66A6DF92AE"},
    {"0101010201010101", "0000000000000000", "B3C1CC715CB879D8"},
    {"0101010180010101", "0000000000000000", "19D032E64AB0BD8B"},
    {"0101010140010101", "0000000000000000", "3CFAA7A7DC8720DC"},
    {"0101010120010101", "0000000000000000", "B7265F7F447AC6F3"},
    {"0101010110010101", "0000000000000000", "9DB73B3C0D163F54"},
    {"0101010108010101", "0000000000000000", "8181B65BABF4A975"},
    {"0101010104010101", "0000000000000000", "93C9B64042EAA240"},
    {"0101010102010101", "0000000000000000", "5570530829705592"},
    {"0101010101800101", "0000000000000000", "8638809E878787A0"},
    {"0101010101400101", "0000000000000000", "41B9A79AF79AC208"},
    {"0101010101200101", "0000000000000000", "7A9BE42F2009A892"},
    {"0101010101100101", "0000000000000000", "29038D56BA6D2745"},
    {"0101010101080101", "0000000000000000", "5495C6ABF1E5DF51"},
    {"0101010101040101", "0000000000000000", "AE13DBD561488933"},
    {"0101010101020101", "0000000000000000", "024D1FFA8904E389"},
    {"0101010101018001", "0000000000000000", "D1399712F99BF02E"},
    {"0101010101014001", "0000000000000000", "14C1D7C1CFFEC79E"},
    {"0101010101012001", "0000000000000000", "1DE5279DAE3BED6F"},
    {"0101010101011001", "0000000000000000", "E941A33F85501303"},
    {"0101010101010801", "0000000000000000", "DA99DBBC9A03F379"},
    {"0101010101010401", "0000000000000000", "B7FC92F91D8E92E9"},
    {"0101010101010201", "0000000000000000", "AE8E5CAA3CA04E85"},
    {"0101010101010180", "0000000000000000", "9CC62DF43B6EED74"},
    {"0101010101010140", "0000000000000000", "D863DBB5C59A91A0"},
    {"0101010101010120", "0000000000000000", "A1AB2190545B91D7"},
    {"0101010101010110", "0000000000000000", "0875041E64C570F7"},
    {"0101010101010108", "0000000000000000", "5A594528BEBEF1CC"},
    {"0101010101010104", "0000000000000000", "FCDB3291DE21F0C0"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
};
// The plaintext stays zero, so differences between rows come from the key alone. The last three
// rows show it: their keys differ only in the final byte, where 01 sets just the parity bit and 02
// and 08 each set one real key bit.
const Kat kPermutation[] = {
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
    {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
    {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
    {"1086911519190101", "0000000000000000", "E652B53B550BE8B0"},
    {"1086911519580101", "0000000000000000", "AF527120C485CBB0"},
    {"5107B01519580101", "0000000000000000", "0F04CE393DB926D5"},
    {"1007B01519190101", "0000000000000000", "C9F00FFC74079067"},
    {"3107915498080101", "0000000000000000", "7CFD82A593252B4E"},
    {"3107919498080101", "0000000000000000", "CB49A2F9E91363E3"},
    {"10079115B9080140", "0000000000000000", "00B588BE70D23F56"},
    {"3107911598090140", "0000000000000000", "406A9A6AB43399AE"},
    {"1007D01589980101", "0000000000000000", "6CB773611DCA9ADA"},
    {"9107911589980101", "0000000000000000", "67FD21C17DBB5D70"},
    {"9107D01589190101", "0000000000000000", "9592CB4110430787"},
    {"1007D01598980120", "0000000000000000", "A6B7FF68A318DDD3"},
    {"1007940498190101", "0000000000000000", "4D102196C914CA16"},
    {"0107910491190401", "0000000000000000", "2DFA9F4573594965"},
    {"0107910491190101", "0000000000000000", "B46604816C0E0774"},
    {"0107940491190401", "0000000000000000", "6E7E6221A4F34E87"},
    {"19079210981A0101", "0000000000000000", "AA85E74643233199"},
    {"1007911998190801", "0000000000000000", "2E5A19DB4D1962D6"},
    {"10079119981A0801", "0000000000000000", "23A866A809D30894"},
    {"1007921098190101", "0000000000000000", "D812D961F017D320"},
    {"100791159819010B", "0000000000000000", "055605816E58608F"},
    {"1004801598190101", "0000000000000000", "ABD88E8B1B7716F1"},
    {"1004801598190102", "0000000000000000", "537AC95BE69DA1E1"},
    {"1004801598190108", "0000000000000000", "AED0F6AE3C25CDD8"},
};
// Key and plaintext both change from row to row, unlike in the tables above.
const Kat kSubstitution[] = {
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
};
// The 24 characters are cut into three blocks, "Now is t", "he time " and "for all ". ECB
// enciphers blocks independently, so each row can be checked alone under the same key.
const Kat kFips81Ecb[] = {
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0123456789ABCDEF", "68652074696D6520", "6A271787AB8883F9"},
    {"0123456789ABCDEF", "666F7220616C6C20", "893D51EC4B563B53"},
};

// Reads two digits at a time, so "95F8..." gives 0x95 and then 0xF8. The string must hold at least
// 16 characters, because the pairs are taken without looking for its end. std::stoul throws if a
// pair does not start with a hex digit.
void Hex(const char *s, uint8_t out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(std::stoul(std::string(s + 2 * i, 2), nullptr, 16));
}

// Writes the high four bits first, so 0x3F becomes "3F". The digits are uppercase to match the
// tables, and comparing strings makes a failed check print readable hex rather than raw bytes.
std::string ToHex(const uint8_t *b, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// Runs the rows of a table in both directions. The table arrives as a pointer, which carries no
// length, so the caller has to pass n. Failures show the table name and the row counted from 1.
void CheckTable(const Kat *table, size_t n, const char *name) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t key[8], plain[8], cipher[8], out[8];
    Hex(table[i].key, key);
    Hex(table[i].plain, plain);
    Hex(table[i].cipher, cipher);
    DesSchedule s;
    // The schedule has to be filled before either block call. The same one then serves both
    // directions, so a decryption failure with a correct encryption points at Des_DecryptBlock and
    // not at the key setup.
    Des_SetKey(key, &s);
    Des_EncryptBlock(plain, out, &s);
    EXPECT_EQ(ToHex(out, 8), table[i].cipher) << name << " " << i + 1;
    Des_DecryptBlock(cipher, out, &s);
    EXPECT_EQ(ToHex(out, 8), table[i].plain) << name << " " << i + 1;
  }
}

TEST(Des, KnownAnswers) {
  CheckTable(kVariablePlaintext, std::size(kVariablePlaintext), "variable plaintext");
  CheckTable(kVariableKey, std::size(kVariableKey), "variable key");
  CheckTable(kPermutation, std::size(kPermutation), "permutation");
  CheckTable(kSubstitution, std::size(kSubstitution), "substitution");
  CheckTable(kFips81Ecb, std::size(kFips81Ecb), "ECB example");
}

TEST(Des, SetKeyZeroesRegisters) {
  DesSchedule s;
  // Fills the schedule with a nonzero pattern first. On fresh memory that happened to be zero, a
  // register that Des_SetKey left untouched would pass unnoticed.
  std::memset(&s, 0xA5, sizeof s);
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  Des_SetKey(key, &s);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s.encRegister[i], 0);
    EXPECT_EQ(s.decRegister[i], 0);
  }
  // A DES round key has 48 bits, kept here in the low end of a 64-bit value, so the top 16 bits
  // must be clear. The 0xA5 fill would show up in them if an entry were not written.
  for (uint64_t k : s.roundKey) EXPECT_EQ(k >> 48, 0u);
}

// Takes one generator output per byte and keeps its low eight bits. Each call moves the shared
// generator on, so adding, removing or reordering calls changes the data of everything drawn later
// in the same test.
void RandomBytes(std::mt19937 &rng, uint8_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(rng());
}

// The blocks must equal ordinary triple DES: encrypt with K1, decrypt with K2, encrypt with K3.
// Schedules come straight from Des_SetKey, so this also shows that Des_SetKey itself leaves K2's
// first round key complete. The cleared bit appears only in the stream tests further down.
TEST(Des, RandomBlocksAgainstOpenSsl) {
  std::mt19937 rng(46);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ASSERT_NE(ctx, nullptr);
  for (int n = 0; n < 10000; ++n) {
    // The reference buffer is larger than a block because EVP_EncryptUpdate may, by its contract,
    // write up to the input length plus one block less a byte: 8 + 8 - 1 = 15.
    uint8_t keys[24], block[8], ours[8], ref[16];
    RandomBytes(rng, keys, sizeof keys);
    RandomBytes(rng, block, sizeof block);
    Des3Cfb8State state;
    for (int k = 0; k < 3; ++k) Des_SetKey(keys + 8 * k, &state.key[k]);
    Des3_EncryptBlock(block, ours, &state);
    int len = 0;
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, keys, nullptr), 1);
    // Padding is set after the init call, which prepares the context for the cipher. Whole blocks
    // go in and come out of the update call at once, so no final call is needed, and the length
    // check below confirms the 8 bytes.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    ASSERT_EQ(EVP_EncryptUpdate(ctx, ref, &len, block, 8), 1);
    ASSERT_EQ(len, 8);
    ASSERT_EQ(ToHex(ours, 8), ToHex(ref, 8)) << "block " << n;

    // Single DES both ways with the first key.
    DES_cblock k1, in, out;
    // DES_cblock is an array type and cannot be assigned, hence the copies.
    std::memcpy(k1, keys, 8);
    std::memcpy(in, block, 8);
    DES_key_schedule ks;
    // The unchecked call takes any eight bytes. Random keys seldom have odd parity in all eight
    // bytes, and the checked call would refuse those that do not.
    DES_set_key_unchecked(&k1, &ks);
    DES_ecb_encrypt(&in, &out, &ks, DES_ENCRYPT);
    Des_EncryptBlock(block, ours, &state.key[0]);
    ASSERT_EQ(ToHex(ours, 8), ToHex(out, 8)) << "block " << n;
    // The same random block now plays the ciphertext. DES maps the 64-bit blocks one to one, so
    // any block is valid input for decryption.
    DES_ecb_encrypt(&in, &out, &ks, DES_DECRYPT);
    Des_DecryptBlock(block, ours, &state.key[0]);
    ASSERT_EQ(ToHex(ours, 8), ToHex(out, 8)) << "block " << n;
  }
  EVP_CIPHER_CTX_free(ctx);
}

// The first bit of the first round key comes from key bit 10: PC-2 takes
// it from bit 14 of C1, which is bit 15 of C0 after the one-place shift,
// and PC-1 fills that from key bit 10 (0x40 of byte 1). Two keys that
// differ only there therefore differ in exactly that bit of OpenSSL's first
// round key, wherever its layout keeps it.
struct OpenSslFirstBit {
  // Index of the byte within the first round key's cblock, or -1 when no single bit was found.
  int byte = -1;
  uint8_t mask = 0;
};
// Sets up two keys that differ only in 0x40 of byte 1 and compares their first round keys in
// OpenSSL's own layout. Because the position is measured, nothing here depends on how that library
// arranges its round keys.
OpenSslFirstBit LocateFirstBit() {
  DES_cblock a = {0, 0, 0, 0, 0, 0, 0, 0}, b = {0, 0x40, 0, 0, 0, 0, 0, 0};
  DES_key_schedule ka, kb;
  DES_set_key_unchecked(&a, &ka);
  DES_set_key_unchecked(&b, &kb);
  OpenSslFirstBit found;
  int bits = 0;
  for (int i = 0; i < 8; ++i) {
    const uint8_t x = ka.ks[0].cblock[i] ^ kb.ks[0].cblock[i];
    for (int j = 0; j < 8; ++j)
      if (x & (1 << j)) {
        // The position is overwritten on each hit, so with several differing bits it would hold
        // the last one. The count is what tells whether the position means anything.
        ++bits;
        found.byte = i;
        found.mask = static_cast<uint8_t>(1 << j);
      }
  }
  // Zero or several differing bits mean the layout does not keep this key bit in exactly one
  // place, and the result is marked as not found.
  if (bits != 1) found.byte = -1;
  return found;
}

// The stream built from OpenSSL's blocks and the register rule: the output
// block is E(K3)·D(K2)·E(K1) of the register; the ciphertext byte is the
// plaintext XOR its first byte; then the register's newest byte fills
// bytes 1 to 7 and the ciphertext byte becomes byte 0. All from zero.
Bytes OracleStream(const uint8_t keys[24], const Bytes &in, bool decrypt, bool clearK2Bit) {
  // Input and output have equal length, and an empty input gives an empty result. The flag decrypt
  // only selects which byte enters the register, while clearK2Bit chooses between the altered K2
  // schedule and the standard one.
  DES_key_schedule ks[3];
  for (int k = 0; k < 3; ++k) {
    DES_cblock key;
    std::memcpy(key, keys + 8 * k, 8);
    DES_set_key_unchecked(&key, &ks[k]);
  }
  // Only the first round key of K2 changes, and its other rounds keep key bit 10 wherever they use
  // it. The byte found serves as an index, so -1 must not get this far; StreamAgainstOracle
  // asserts that before it calls.
  if (clearK2Bit) {
    const OpenSslFirstBit bit = LocateFirstBit();
    ks[1].ks[0].cblock[bit.byte] = static_cast<uint8_t>(ks[1].ks[0].cblock[bit.byte] & ~bit.mask);
  }
  DES_cblock reg = {0, 0, 0, 0, 0, 0, 0, 0};
  Bytes out;
  for (uint8_t x : in) {
    DES_cblock o;
    // The block cipher runs in its encrypting direction for deciphering too. Both sides need the
    // same output byte, and XOR with it undoes itself.
    DES_ecb3_encrypt(&reg, &o, &ks[0], &ks[1], &ks[2], DES_ENCRYPT);
    const uint8_t y = static_cast<uint8_t>(x ^ o[0]);
    // The register has to take the ciphertext byte on both sides. That is the result when
    // enciphering but the input when deciphering; feeding back the plaintext on one side would
    // make the two registers differ after the first byte.
    const uint8_t c = decrypt ? x : y;
    // Bytes 1 to 7 must be filled before byte 0 is replaced, since they take its old value. With
    // ciphertext bytes p, q, r the register goes from zeros to p,0,0..., then q,p,p..., then
    // r,q,q....
    for (int i = 1; i < 8; ++i) reg[i] = reg[0];
    reg[0] = c;
    out.push_back(y);
  }
  return out;
}

// K2 occupies bytes 8 to 15, so keys[9] is its byte 1, and 0x40 there is key bit 10 counted from 1
// at the top of byte 0.
bool K2FirstBitSet(const uint8_t keys[24]) { return keys[9] & 0x40; }

// Tests the lookup by itself, so that a change in OpenSSL's layout shows up here and is not
// mistaken for an error in the cipher.
TEST(TransferCipher, OracleFindsTheRoundKeyBit) {
  EXPECT_GE(LocateFirstBit().byte, 0);
}

// Each of the 200 key sets is checked three ways: our ciphertext against the oracle, our
// decryption against the plaintext, and the oracle's own decryption of our ciphertext.
TEST(TransferCipher, StreamAgainstOracle) {
  ASSERT_GE(LocateFirstBit().byte, 0);
  std::mt19937 rng(109);
  int withBit = 0, withoutBit = 0;
  for (int n = 0; n < 200; ++n) {
    uint8_t keys[24];
    RandomBytes(rng, keys, sizeof keys);
    // The first two key sets are forced to have K2's bit set and clear. Both branches below are
    // thus reached whatever the generator yields, and the counters at the end confirm it.
    if (n == 0) keys[9] |= 0x40;
    if (n == 1) keys[9] &= static_cast<uint8_t>(~0x40);
    Bytes plain(std::uniform_int_distribution<size_t>(1, 300)(rng));
    RandomBytes(rng, plain.data(), plain.size());

    Bytes cipher = plain;
    TransferCipher_Encrypt(true, keys, cipher.data(), cipher.size());
    ASSERT_EQ(ToHex(cipher.data(), cipher.size()),
              ToHex(OracleStream(keys, plain, false, true).data(), plain.size()))
        << "key set " << n;
    Bytes back = cipher;
    TransferCipher_Decrypt(true, keys, back.data(), back.size());
    ASSERT_EQ(back, plain) << "key set " << n;
    ASSERT_EQ(OracleStream(keys, cipher, true, true), plain) << "key set " << n;

    // Without the cleared bit the stream only matches when K2's key bit 10
    // is 0 anyway.
    const Bytes plainSchedule = OracleStream(keys, plain, false, false);
    // If the key bit is 1, clearing it alters the schedule and the stream must leave standard
    // triple DES. If it is 0, the round key bit is already 0, clearing changes nothing, and both
    // streams must agree.
    if (K2FirstBitSet(keys)) {
      ++withBit;
      EXPECT_NE(cipher, plainSchedule) << "key set " << n;
    } else {
      ++withoutBit;
      EXPECT_EQ(cipher, plainSchedule) << "key set " << n;
    }
  }
  EXPECT_GT(withBit, 0);
  EXPECT_GT(withoutBit, 0);
}

// The byte operations on a prepared state, register by register.
TEST(TransferCipher, RegisterRule) {
  // Byte 1 of K2 is 0xDC, which contains 0x40. Clearing the round key bit therefore matters for
  // this key set, and the expected stream is not the one of the standard schedule.
  const uint8_t keys[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                            0x76, 0x54, 0x32, 0x10, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};
  Des3Cfb8State state;
  // The pattern makes leftovers visible: key setup and reset together have to replace everything
  // the byte calls depend on, as they do not start from zeroed memory.
  std::memset(&state, 0x5A, sizeof state);
  for (int k = 0; k < 3; ++k) Des_SetKey(keys + 8 * k, &state.key[k]);
  Des_CfbReset(&state);
  const Bytes plain = {'N', 'o', 'w', ' '};
  const Bytes expect = OracleStream(keys, plain, false, true);
  Bytes got;
  for (uint8_t p : plain) {
    uint8_t c;
    Des_CfbEncryptByte(p, &c, &state);
    got.push_back(c);
    // The feedback register lives in the first key's schedule, and its byte 0 holds the ciphertext
    // byte just produced.
    EXPECT_EQ(state.key[0].encRegister[0], c);
  }
  EXPECT_EQ(got, expect);
  // Four bytes have been enciphered, so byte 0 holds got[3], and the rest hold the byte before it,
  // got[2].
  for (int i = 1; i < 8; ++i) EXPECT_EQ(state.key[0].encRegister[i], got[2]);
  // Deciphering runs on its own register, from zero.
  Bytes back;
  // No reset comes between the two loops. If deciphering shared the enciphering register, it would
  // start from got[3] and got[2] instead of zeros, and the plaintext would not come back.
  for (uint8_t c : got) {
    uint8_t p;
    Des_CfbDecryptByte(c, &p, &state);
    back.push_back(p);
  }
  EXPECT_EQ(back, plain);
  Des_Wipe(&state);
  // Looks at the whole object as raw bytes, so the wipe has to cover round keys, both registers
  // and any padding between members.
  const auto *raw = reinterpret_cast<const uint8_t *>(&state);
  for (size_t i = 0; i < sizeof state; ++i) ASSERT_EQ(raw[i], 0) << i;
}

// Lengths start at 0, so empty buffers pass through both calls as well.
TEST(TransferCipher, RoundTripsAndKeys) {
  std::mt19937 rng(32);
  for (int n = 0; n < 50; ++n) {
    uint8_t keys[24];
    RandomBytes(rng, keys, sizeof keys);
    Bytes plain(std::uniform_int_distribution<size_t>(0, 2000)(rng));
    RandomBytes(rng, plain.data(), plain.size());
    Bytes buf = plain;
    TransferCipher_Encrypt(true, keys, buf.data(), buf.size());
    // An empty text always equals its ciphertext, and a very short one can do so by chance, about
    // 1 in 256 for a single byte. From eight bytes on the chance is negligible.
    if (plain.size() >= 8) {
      EXPECT_NE(buf, plain);
    }
    // Saves the ciphertext before the next call deciphers buf in place; the attempt with another
    // key needs it.
    Bytes wrong = buf;
    TransferCipher_Decrypt(true, keys, buf.data(), buf.size());
    EXPECT_EQ(buf, plain);
    // Any key differing (one bit of K1, K2 or K3) gives other bytes.
    if (plain.size() >= 8) {
      uint8_t other[24];
      std::memcpy(other, keys, 24);
      const int byte = std::uniform_int_distribution<int>(0, 23)(rng);
      // The shift gives 0x02 to 0x80 and leaves out 0x01, the parity bit, because flipping that
      // would produce the same schedule and the right plaintext. Bytes 0 to 23 cover all three
      // keys. Key bit 10 of K2 counts as well, since it also enters rounds other than the first.
      other[byte] ^= static_cast<uint8_t>(2 << std::uniform_int_distribution<int>(0, 6)(rng));
      TransferCipher_Decrypt(true, other, wrong.data(), wrong.size());
      EXPECT_NE(wrong, plain) << "byte " << byte;
    }
  }
}

// Each call starts from a zero register and keeps nothing for the next one, so equal keys and
// equal beginnings give equal ciphertext, whatever the total lengths are.
TEST(TransferCipher, EqualPrefixesFromZeroRegister) {
  const uint8_t keys[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  Bytes a(100, 'x'), b(100, 'x');
  a.push_back('1');
  b.push_back('2');
  b.push_back('3');
  TransferCipher_Encrypt(true, keys, a.data(), a.size());
  TransferCipher_Encrypt(true, keys, b.data(), b.size());
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 100), Bytes(b.begin(), b.begin() + 100));
  // Certain rather than merely likely: after 100 equal bytes both registers match, so the same
  // output byte is applied to '1' and '2'. The results differ by 0x31 XOR 0x32 = 0x03.
  EXPECT_NE(a[100], b[100]);
}

TEST(TransferCipher, OffLeavesBytes) {
  const uint8_t keys[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  Bytes plain(256);
  // Covers all 256 byte values, so a change to any one of them would be noticed while the cipher
  // is switched off.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i);
  Bytes buf = plain;
  TransferCipher_Encrypt(false, keys, buf.data(), buf.size());
  EXPECT_EQ(buf, plain);
  TransferCipher_Decrypt(false, keys, buf.data(), buf.size());
  EXPECT_EQ(buf, plain);
  // With the cipher on, a null buffer of length 0 has to be accepted. Nothing is compared
  // afterwards; the check is that the call returns.
  TransferCipher_Encrypt(true, keys, nullptr, 0);
}

}  // namespace
