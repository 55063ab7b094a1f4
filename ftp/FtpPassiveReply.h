#pragma once

#include <QByteArrayView>
#include <QHostAddress>

#include <optional>

// Where a server says it waits for a passive data connection. Plain functions over the reply's text, so
// that tests reach every form of it without a server. Both return nothing when the text names no usable
// port: a missing or incomplete part, a number out of range, or port 0.

// "229 Entering Extended Passive Mode (|||port|)" (RFC 2428): the port between the third and the fourth of
// four equal delimiters (any printable character but a digit) inside parentheses, anywhere in the text.
std::optional<quint16> ParseExtendedPassiveReply(QByteArrayView text);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" (RFC 959): the first six comma-separated numbers anywhere
// in the text, each 0 to 255: an IPv4 address and the port's high and low byte.
struct PassiveEndpoint {
    QHostAddress address; // as announced; the client does not connect there
    quint16 port = 0;
};
std::optional<PassiveEndpoint> ParsePassiveReply(QByteArrayView text);

// Where the client connects for a passive data connection: to `server`, the address of the server that it
// talks to, whatever address a 227 reply announces (a server behind its own router names one that cannot
// be reached from here, and a reply must not send the order to anyone but the server), at the port that
// the reply to `verb` ("EPSV": a 229 reply; else "PASV": a 227 reply) names. Nothing when it names none.
struct PassiveDataTarget {
    QHostAddress address;
    quint16 port = 0;
};
std::optional<PassiveDataTarget> PassiveDataTargetOf(const QHostAddress& server, QByteArrayView verb,
                                                     QByteArrayView text);
