// The e-mail validator on any bytes, against its own promises: a verdict in time and without a crash;
// "valid" leaves the preset code alone and holds only for an address that keeps every rule; a refusal
// names one of the ten faults, its message is that fault's, and the fault is really there.
#include "FuzzCheck.h"

#include "mailcheck/MailValidator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool AllPermitted(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return MailCharSet.test(static_cast<unsigned char>(c)); });
}

// A dot at either end, or two in a row.
bool BadDots(std::string_view part) {
    return part.empty() || part.front() == '.' || part.back() == '.' ||
           part.find("..") != std::string_view::npos;
}

// A label that a dot ends and that begins or ends with a hyphen; the last label is not examined.
bool HyphenAtALabelsEdge(std::string_view domain) {
    std::size_t start = 0;
    for (std::size_t dot = domain.find('.'); dot != std::string_view::npos; dot = domain.find('.', start)) {
        const std::string_view label = domain.substr(start, dot - start);
        if (!label.empty() && (label.front() == '-' || label.back() == '-'))
            return true;
        start = dot + 1;
    }
    return false;
}

std::size_t LastLabelLength(std::string_view domain) {
    const std::size_t dot = domain.rfind('.');
    return dot == std::string_view::npos ? domain.size() : domain.size() - dot - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address(reinterpret_cast<const char*>(data), size);
    constexpr std::int32_t Preset = 0x5EED;
    std::int32_t code = Preset;
    const bool valid = ValidateMail(address, code);

    // The same address, the same verdict: nothing is kept between calls.
    std::int32_t again = Preset;
    FUZZ_REQUIRE(ValidateMail(address, again) == valid && again == code);

    const std::size_t at = address.find('@');
    const std::string_view local = at == std::string_view::npos ? address : address.substr(0, at);
    const std::string_view domain =
        at == std::string_view::npos ? std::string_view() : address.substr(at + 1);

    if (valid) {
        FUZZ_REQUIRE(code == Preset);
        FUZZ_REQUIRE(at != std::string_view::npos && domain.find('@') == std::string_view::npos);
        FUZZ_REQUIRE(AllPermitted(address));
        FUZZ_REQUIRE(local.size() >= 1 && local.size() <= 64 && domain.size() >= 1 && domain.size() <= 256);
        FUZZ_REQUIRE(!BadDots(local) && !BadDots(domain) && !HyphenAtALabelsEdge(domain));
        FUZZ_REQUIRE(domain.find('.') != std::string_view::npos && LastLabelLength(domain) >= 2);
        return 0;
    }

    // -1 is kept for a check that could not run (no memory); an address never gives it.
    FUZZ_REQUIRE(code >= 1 && code <= 10);
    const std::string message = MailErrorText(code);
    FUZZ_REQUIRE(message == MailErrorTexts[static_cast<std::size_t>(code)]);
    FUZZ_REQUIRE(message != MailErrorTexts[0] && message != "Invalid error code!");

    // The fault named is there, and the checks made before its own found nothing.
    if (code == 2) {
        FUZZ_REQUIRE(address.empty());
        return 0;
    }
    FUZZ_REQUIRE(!address.empty());
    if (code == 1) {
        FUZZ_REQUIRE(at == std::string_view::npos);
        return 0;
    }
    FUZZ_REQUIRE(at != std::string_view::npos);
    if (code == 5) {
        FUZZ_REQUIRE(!AllPermitted(address) || BadDots(local) || BadDots(domain) ||
                     HyphenAtALabelsEdge(domain));
        return 0;
    }
    FUZZ_REQUIRE(AllPermitted(address));
    switch (code) {
    case 6:
        FUZZ_REQUIRE(local.empty());
        break;
    case 7:
        FUZZ_REQUIRE(!local.empty() && domain.empty());
        break;
    case 4:
        FUZZ_REQUIRE(!local.empty() && domain.size() > 256);
        break;
    case 3:
        FUZZ_REQUIRE(local.size() > 64 && !domain.empty() && domain.size() <= 256);
        break;
    case 10:
        FUZZ_REQUIRE(domain.find('@') != std::string_view::npos);
        break;
    case 8:
        FUZZ_REQUIRE(domain.find('.') == std::string_view::npos &&
                     domain.find('@') == std::string_view::npos);
        break;
    case 9:
        FUZZ_REQUIRE(LastLabelLength(domain) < 2 && domain.find('@') == std::string_view::npos);
        break;
    default:
        FUZZ_REQUIRE(false);
    }
    // Found by the scan of the domain: the length and dot checks before it passed. The scan stops at a
    // second at sign, so what follows that may hold any fault; a scan that ran through found none.
    if (code == 10 || code == 8 || code == 9) {
        FUZZ_REQUIRE(local.size() <= 64 && domain.size() <= 256 && !BadDots(local));
        FUZZ_REQUIRE(domain.front() != '.' && domain.back() != '.');
    }
    if (code == 8 || code == 9)
        FUZZ_REQUIRE(!BadDots(domain) && !HyphenAtALabelsEdge(domain));
    return 0;
}
