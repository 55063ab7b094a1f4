// The reply reader fed a server's bytes in arbitrary pieces. The replies it frames, and whether and where
// it gives up, must not depend on how the bytes were split; they must match a plain reading of the
// framing rules; and no line or reply beyond its cap may get through.
//
// Input: one byte that seeds the piece sizes, then the bytes from the server, where 0xFF, n, b stands
// for the byte b repeated (n + 1) * 512 times, so that a short input can reach the caps.
#include "FuzzCheck.h"

#include "ftp/FtpErrors.h"
#include "ftp/FtpReply.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype MaxLine = FtpReplyReader::MaxLineLength;
constexpr qsizetype MaxReply = FtpReplyReader::MaxReplyLength;

// Enough to pass either cap; more would only slow the search down.
constexpr qsizetype MaxStream = MaxReply + MaxLine + 4096;

QByteArray ServerBytes(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes;
    for (std::size_t i = 0; i < size && bytes.size() < MaxStream; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            bytes.append(qsizetype(data[i + 1] + 1) * 512, char(data[i + 2]));
            i += 2;
        } else {
            bytes.append(char(data[i]));
        }
    }
    return bytes;
}

struct Outcome {
    std::vector<QList<QByteArray>> replies;
    bool failed = false;
    bool midReply = false;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void TakeReplies(FtpReplyReader& reader, Outcome& outcome) {
    while (reader.hasReply()) {
        const QList<QByteArray> peeked = reader.peekReply().lines();
        const FtpReply reply = reader.takeReply();
        FUZZ_REQUIRE(reply.lines() == peeked);
        outcome.replies.push_back(reply.lines());
    }
}

// Feeds the pieces in turn, taking the framed replies now and then as the client does; stops at the
// first error, as the client does.
Outcome Feed(FtpReplyReader& reader, const QByteArray& bytes, std::uint32_t seed) {
    Outcome outcome;
    std::uint32_t state = seed | 1u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    qsizetype at = 0;
    // Bytes one to eight at a time only so far, to keep one input fast.
    qsizetype tinyPieces = 64 * 1024;
    while (at < bytes.size()) {
        qsizetype piece = bytes.size() - at;
        if (seed != 0) {
            switch (next() % 4) {
            case 0:
                piece = 1;
                break;
            case 1:
                piece = 1 + next() % 8;
                break;
            case 2:
                piece = 1 + next() % 4096;
                break;
            default:
                piece = 1 + next() % (128 * 1024);
                break;
            }
            if (piece <= 8 && (tinyPieces -= piece) < 0)
                piece = 1 + next() % (128 * 1024);
            piece = std::min(piece, bytes.size() - at);
        }
        try {
            reader.feed(QByteArrayView(bytes).sliced(at, piece));
        } catch (const ESockError&) {
            outcome.failed = true;
            break;
        }
        at += piece;
        if (next() % 2 == 0)
            TakeReplies(reader, outcome);
    }
    TakeReplies(reader, outcome);
    // What a failed reader holds of a reply is of no use to anyone.
    outcome.midReply = !outcome.failed && reader.midReply();
    return outcome;
}

// The framing rules as the reader's header states them, on the whole stream at once.
Outcome Expected(const QByteArray& bytes) {
    Outcome outcome;
    QList<QByteArray> open;
    qsizetype replyBytes = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            // The CR of a line end may wait for its LF: one byte of slack.
            outcome.failed = bytes.size() - start > MaxLine + 1;
            outcome.midReply = !outcome.failed && (bytes.size() > start || !open.isEmpty());
            return outcome;
        }
        QByteArray line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        replyBytes += line.size() + 2;
        if (line.size() > MaxLine || replyBytes > MaxReply) {
            outcome.failed = true;
            return outcome;
        }
        bool complete;
        if (open.isEmpty()) {
            complete = !(line.size() >= 4 && line[3] == '-');
        } else {
            const auto digit = [&line](int i) {
                return line[i] >= '0' && line[i] <= '9';
            };
            complete =
                line.size() >= 3 && digit(0) && digit(1) && digit(2) && (line.size() == 3 || line[3] == ' ');
        }
        open.append(line);
        if (complete) {
            outcome.replies.push_back(open);
            open.clear();
            replyBytes = 0;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes = ServerBytes(data + 1, size - 1);

    FtpReplyReader whole;
    const Outcome atOnce = Feed(whole, bytes, 0);
    FtpReplyReader pieces;
    const Outcome inPieces = Feed(pieces, bytes, data[0]);
    FUZZ_REQUIRE(atOnce == inPieces);
    FUZZ_REQUIRE(atOnce == Expected(bytes));

    for (const QList<QByteArray>& lines : atOnce.replies) {
        FUZZ_REQUIRE(!lines.isEmpty());
        qsizetype total = 0;
        for (const QByteArray& line : lines) {
            FUZZ_REQUIRE(line.size() <= MaxLine && !line.contains('\n'));
            total += line.size() + 2;
        }
        FUZZ_REQUIRE(total <= MaxReply);
        const FtpReply reply(lines);
        FUZZ_REQUIRE(reply.code() >= 0 && reply.code() <= 999999999);
        FUZZ_REQUIRE(reply.text().size() == reply.firstLine().size());
    }

    // After a failure the reader takes nothing more until it is cleared; then it reads afresh.
    if (atOnce.failed) {
        bool refused = false;
        try {
            whole.feed("200 OK\r\n");
        } catch (const ESockError&) {
            refused = true;
        }
        FUZZ_REQUIRE(refused && !whole.hasReply());
    }
    whole.clear();
    whole.feed("200 OK\r\n");
    FUZZ_REQUIRE(whole.hasReply() && whole.takeReply().code() == 200 && !whole.hasReply() &&
                 !whole.midReply());
    return 0;
}
