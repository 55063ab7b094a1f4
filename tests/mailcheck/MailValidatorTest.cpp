/*
 * Checks the address validator against a table of addresses and their expected result codes. It
 * checks the validator's 256-entry character set both directly and through validation, and forces
 * a failed check to see the -1 result. It also maps every error code, including out-of-range ones,
 * to its text. A replacement global operator new sends every allocation of the test program
 * through malloc and consults failAllocations, which only the failure test sets, and only around
 * one call. Every validation starts with the code preset to Untouched, so a call that leaves the
 * code alone can be told apart from one that writes it.
 */
#include "mailcheck/MailValidator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// While set, every allocation of the test program fails, so the validator's own failure path can be seen.
bool failAllocations = false;

} // namespace

// The replacement applies to the whole test binary. While the flag is set it throws before calling
// malloc. A zero-byte request is raised to one byte, so an empty request still gets its own
// non-null block and is never taken for a failed malloc.
void* operator new(std::size_t size) {
    if (failAllocations)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The replacement new above takes its memory from malloc, so free is the matching release; GCC cannot
// see that once the standard library's inline allocators are involved.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Both deletes release with free to match the malloc in the replacement new; the sized form
// ignores the size it is given.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

// The preset code passed into each validation. A case expecting this value back is a valid
// address, because a valid address leaves the code as it was.
constexpr std::int32_t Untouched = 42;

struct MailCase {
    std::string name;
    std::string address;
    std::int32_t code; // Untouched: valid, the preset code is left as it was
};

std::string Mail(const std::string& local, const std::string& domain) {
    return local + "@" + domain;
}
// Builds a part of exact length. For example, Letters(253) + ".zz" is a 256-character domain and
// Letters(254) + ".zz" is a 257-character one.
std::string Letters(std::size_t n) {
    return std::string(n, 'k');
}

std::vector<MailCase> MailCases() {
    // The length rows trace the limits: a 64-character local part with a 256-character domain
    // passes, 65 characters give 3, a 257-character domain gives 4, and both too long also give 4,
    // so the domain length is judged first.
    return {
        {"plain", Mail("abc", "de.zz"), Untouched},
        {"empty text", "", 2},
        {"no at sign", "abcdezz", 1},
        {"space in local part", Mail("a b", "c.zz"), 5},
        {"empty local part", Mail("", "de.zz"), 6},
        {"empty domain part", Mail("abc", ""), 7},
        {"longest parts", Mail(Letters(64), Letters(253) + ".zz"), Untouched},
        {"local part 65", Mail(Letters(65), Letters(253) + ".zz"), 3},
        {"domain part 257", Mail(Letters(64), Letters(254) + ".zz"), 4},
        {"both too long, domain first", Mail(Letters(65), Letters(254) + ".zz"), 4},
        {"local starts with dot", Mail(".abc", "de.zz"), 5},
        {"local ends with dot", Mail("abc.", "de.zz"), 5},
        {"local double dot", Mail("ab..c", "de.zz"), 5},
        {"local double dot after single", Mail("a.b..c", "de.zz"), 5},
        {"domain starts with dot", Mail("abc", ".de.zz"), 5},
        {"domain ends with dot", Mail("abc", "de.zz."), 5},
        {"domain double dot", Mail("abc", "de..zz"), 5},
        {"label starts with hyphen", Mail("abc", "-de.zz"), 5},
        {"label ends with hyphen", Mail("abc", "de-.zz"), 5},
        {"hyphen inside label", Mail("abc", "d-e.zz"), Untouched},
        {"middle label ends with hyphen", Mail("abc", "de.f-.zz"), 5},
        {"middle label starts with hyphen", Mail("abc", "de.-f.zz"), 5},
        {"middle label with inner hyphen", Mail("abc", "de.f-g.zz"), Untouched},
        {"last label starts with hyphen", Mail("abc", "de.-zz"), Untouched},
        {"last label ends with hyphen", Mail("abc", "de.zz-"), Untouched},
        {"last label one character", Mail("abc", "de.z"), 9},
        {"no dot in domain", Mail("abc", "dezz"), 8},
        {"at sign in domain", Mail("abc", "de@fg.zz"), 10},
        {"second at sign before dot", Mail("ab", "c@de.zz"), 10},
        {"double dot before at sign", Mail("abc", "de..@zz"), 5},
        {"permitted punctuation", Mail("A$%'+/_", "X.zz"), Untouched},
        {"trailing space", Mail("abc", "de.zz "), 5},
    };
}

TEST(MailValidator, EdgeCases) {
    // All cases share one test, so each runs with a fresh preset. The result must be true exactly
    // when the expected code is Untouched, and the code is compared in both cases.
    for (const MailCase& c : MailCases()) {
        SCOPED_TRACE(c.name + ": \"" + c.address + "\"");
        std::int32_t code = Untouched;
        const bool valid = ValidateMail(c.address, code);
        EXPECT_EQ(valid, c.code == Untouched);
        EXPECT_EQ(code, c.code);
    }
}

TEST(MailValidator, CharacterSet) {
    // The permitted characters: seven punctuation marks, ten digits, '@', 26 upper-case letters,
    // '_' and 26 lower-case letters, 71 in all, which the count check repeats.
    const std::string permitted = "$%'+-./0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(MailCharSet.count(), 71u);
    for (int b = 0; b < 256; ++b) {
        // The set is indexed by the byte value b. The char conversion is used only to build the
        // text and to search the permitted list.
        const char c = static_cast<char>(b);
        EXPECT_EQ(MailCharSet.test(static_cast<std::size_t>(b)), permitted.find(c) != std::string::npos)
            << "byte " << b;
        // '@' and '.' act as separators inside an address, so placing them between 'a' and 'b'
        // would test structure rather than the character set.
        if (c == '@' || c == '.')
            continue;
        std::int32_t code = Untouched;
        // Adding a char to a std::string appends it even when it is byte 0, so every local part is
        // exactly three characters long.
        ValidateMail(Mail(std::string("a") + c + "b", "de.zz"), code);
        EXPECT_EQ(code, permitted.find(c) != std::string::npos ? Untouched : 5) << "byte " << b;
    }
}

TEST(MailValidator, FailedCheckGivesMinusOne) {
    // The address is built before the flag is set, since building it allocates.
    const std::string address = Mail(Letters(40), Letters(40) + ".zz");
    std::int32_t code = 0;
    // The flag is cleared right after the call so that gtest's own allocations in the checks below
    // succeed.
    failAllocations = true;
    const bool valid = ValidateMail(address, code);
    failAllocations = false;
    EXPECT_FALSE(valid);
    EXPECT_EQ(code, -1);
}

// Codes 0 to 10 each have their own text. Every other value checked here, -1, 11 and INT32_MIN,
// gets the same fallback text.
TEST(MailValidator, ErrorTexts) {
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {0, "Unknown error occured!"},
        {1, "Missing @ symbol!"},
        {2, "Data to small!"},
        {3, "User name to long!"},
        {4, "Domain name to long!"},
        {5, "Invalid character!"},
        {6, "Missing user name!"},
        {7, "Missing domain name!"},
        {8, "Missing domain portion (.com,.net,etc)"},
        {9, "Invalid general domain!"},
        {10, "To many @ symbols!"},
        {-1, "Invalid error code!"},
        {11, "Invalid error code!"},
        {INT32_MIN, "Invalid error code!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailErrorText(c.code), c.text) << "code " << c.code;
}

} // namespace
