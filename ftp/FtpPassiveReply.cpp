#include "ftp/FtpPassiveReply.h"

#include <array>
#include <climits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the run of decimal digits at `at`; false when there is none. A run longer than `maxDigits` gives
// a value above any that `maxDigits` digits can make, so that range checks refuse it.
bool ReadNumber(QByteArrayView text, qsizetype& at, int maxDigits, int& value) {
    const qsizetype start = at;
    value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        if (at - start < maxDigits)
            value = value * 10 + (text[at] - '0');
        else
            value = INT_MAX;
        ++at;
    }
    return at > start;
}

void SkipSpaces(QByteArrayView text, qsizetype& at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
}

} // namespace

std::optional<quint16> ParseExtendedPassiveReply(QByteArrayView text) {
    for (qsizetype open = 0; (open = text.indexOf('(', open)) >= 0; ++open) {
        if (open + 3 >= text.size())
            return std::nullopt;
        const char delimiter = text[open + 1];
        // A digit as delimiter could not be told from the port.
        if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter) || text[open + 2] != delimiter ||
            text[open + 3] != delimiter)
            continue;
        qsizetype at = open + 4;
        int port = 0;
        if (!ReadNumber(text, at, 5, port) || at + 1 >= text.size() || text[at] != delimiter ||
            text[at + 1] != ')')
            return std::nullopt;
        if (port < 1 || port > 65535)
            return std::nullopt;
        return static_cast<quint16>(port);
    }
    return std::nullopt;
}

std::optional<PassiveEndpoint> ParsePassiveReply(QByteArrayView text) {
    for (qsizetype start = 0; start < text.size(); ++start) {
        // The six numbers start where a run of digits starts.
        if (!IsDigit(text[start]) || (start > 0 && IsDigit(text[start - 1])))
            continue;
        std::array<int, 6> numbers{};
        qsizetype at = start;
        bool complete = true;
        for (std::size_t i = 0; i < numbers.size() && complete; ++i) {
            if (i > 0) {
                SkipSpaces(text, at);
                complete = at < text.size() && text[at] == ',';
                ++at;
                SkipSpaces(text, at);
            }
            complete = complete && ReadNumber(text, at, 3, numbers[i]);
        }
        if (!complete)
            continue;
        for (const int number : numbers) {
            if (number > 255)
                return std::nullopt;
        }
        const quint16 port = static_cast<quint16>(numbers[4] * 256 + numbers[5]);
        if (port == 0)
            return std::nullopt;
        const quint32 address = static_cast<quint32>(numbers[0]) << 24 |
                                static_cast<quint32>(numbers[1]) << 16 |
                                static_cast<quint32>(numbers[2]) << 8 | static_cast<quint32>(numbers[3]);
        return PassiveEndpoint{QHostAddress(address), port};
    }
    return std::nullopt;
}

std::optional<PassiveDataTarget> PassiveDataTargetOf(const QHostAddress& server, QByteArrayView verb,
                                                     QByteArrayView text) {
    std::optional<quint16> port;
    if (verb == QByteArrayView("EPSV")) {
        port = ParseExtendedPassiveReply(text);
    } else if (const std::optional<PassiveEndpoint> endpoint = ParsePassiveReply(text)) {
        port = endpoint->port; // only the port: the announced address is not taken
    }
    if (!port)
        return std::nullopt;
    return PassiveDataTarget{server, *port};
}
