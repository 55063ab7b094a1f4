// The passive-reply parsers and the client's choice of where to connect, on any bytes from a server. A
// port is 1 to 65535; the client connects to the server it talks to, whatever address a 227 reply
// announces, at the parsed port; a reply read where it stands in longer text reads the same; what the
// parsers return, written back as a well-formed reply, reads back the same.
#include "FuzzCheck.h"

#include "ftp/FtpPassiveReply.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const QHostAddress Server(QStringLiteral("203.0.113.5"));

// Text after a reply that cannot be read as part of it: none begins with a digit, which could lengthen
// the last number of a 227 reply.
const QByteArray Suffixes[] = {"Z", ")", "|)", " ,7", "(|||1|)", " 227 (1,2,3,4,5,6)"};

bool SameEndpoint(const std::optional<PassiveEndpoint>& a, const std::optional<PassiveEndpoint>& b) {
    if (!a || !b)
        return !a && !b;
    return a->port == b->port && a->address == b->address;
}

void CheckExtended(QByteArrayView text) {
    const std::optional<quint16> port = ParseExtendedPassiveReply(text);
    FUZZ_REQUIRE(ParseExtendedPassiveReply(text) == port);
    FUZZ_REQUIRE(ParseExtendedPassiveReply("Z" + text.toByteArray() + "Z") == port);

    const std::optional<PassiveDataTarget> target = PassiveDataTargetOf(Server, "EPSV", text);
    FUZZ_REQUIRE(target.has_value() == port.has_value());
    if (!port)
        return;
    FUZZ_REQUIRE(*port >= 1); // quint16 keeps it at most 65535
    FUZZ_REQUIRE(target->address == Server && target->port == *port);
    for (const QByteArray& suffix : Suffixes)
        FUZZ_REQUIRE(ParseExtendedPassiveReply(text.toByteArray() + suffix) == port);
    const QByteArray written = "229 Entering Extended Passive Mode (|||" + QByteArray::number(*port) + "|)";
    FUZZ_REQUIRE(ParseExtendedPassiveReply(written) == port);
}

void CheckPassive(QByteArrayView text) {
    const std::optional<PassiveEndpoint> endpoint = ParsePassiveReply(text);
    FUZZ_REQUIRE(SameEndpoint(ParsePassiveReply(text), endpoint));
    FUZZ_REQUIRE(SameEndpoint(ParsePassiveReply("Z" + text.toByteArray() + "Z"), endpoint));

    const std::optional<PassiveDataTarget> target = PassiveDataTargetOf(Server, "PASV", text);
    FUZZ_REQUIRE(target.has_value() == endpoint.has_value());
    if (!endpoint)
        return;
    FUZZ_REQUIRE(endpoint->port >= 1);
    FUZZ_REQUIRE(endpoint->address.protocol() == QAbstractSocket::IPv4Protocol);
    // A 227 names an address, but the client never takes it: it connects to the server it talks to.
    FUZZ_REQUIRE(target->address == Server && target->port == endpoint->port);
    for (const QByteArray& suffix : Suffixes)
        FUZZ_REQUIRE(SameEndpoint(ParsePassiveReply(text.toByteArray() + suffix), endpoint));
    const quint32 address = endpoint->address.toIPv4Address();
    const QByteArray written =
        "227 Entering Passive Mode (" + QByteArray::number(address >> 24) + ',' +
        QByteArray::number((address >> 16) & 0xFF) + ',' + QByteArray::number((address >> 8) & 0xFF) + ',' +
        QByteArray::number(address & 0xFF) + ',' + QByteArray::number(endpoint->port >> 8) + ',' +
        QByteArray::number(endpoint->port & 0xFF) + ')';
    FUZZ_REQUIRE(SameEndpoint(ParsePassiveReply(written), endpoint));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reply's bytes alone in a block of their own: a read past their end is a sanitizer report.
    const auto bytes = std::make_unique<char[]>(size);
    if (size > 0)
        std::memcpy(bytes.get(), data, size);
    const QByteArrayView text(bytes.get(), static_cast<qsizetype>(size));
    CheckExtended(text);
    CheckPassive(text);
    return 0;
}
