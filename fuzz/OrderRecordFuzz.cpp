// The order record's stamp, lines and bytes, for any field texts and any regional formats. Every line
// carries its tag and its values verbatim in code page 1252 (a character the code page lacks becomes
// one '?'); the file is the ten lines and an empty one, each ending in CR LF; code page 1252 maps every
// byte to one character and back.
//
// Input (FuzzedDataProvider): the formats, the field texts and the Word answers from the front (texts end
// at a backslash followed by any other byte), the date and time from the end, then the remaining bytes.
#include "FuzzCheck.h"

#include "order/OrderRecord.h"
#include "order/Text1252.h"
#include "platform/Cp1252.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

QString Text(FuzzedDataProvider& data) {
    return QString::fromStdString(data.ConsumeRandomLengthString(80));
}

void CheckEncoding(const QString& text) {
    const QByteArray bytes = ToCp1252(text);
    const QList<uint> points = text.toUcs4();
    FUZZ_REQUIRE(bytes.size() == points.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const std::optional<unsigned char> byte = platform::Cp1252FromUnicode(char32_t(points[i]));
        FUZZ_REQUIRE(static_cast<unsigned char>(bytes[i]) == (byte ? *byte : '?'));
        if (byte)
            FUZZ_REQUIRE(platform::UnicodeFromCp1252(*byte) == char32_t(points[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
    FuzzedDataProvider data(raw, size);

    platform::RegionalFormats formats;
    formats.shortDatePattern = data.ConsumeRandomLengthString(40);
    formats.longTime.separator = data.ConsumeRandomLengthString(8);
    formats.longTime.amDesignator = data.ConsumeRandomLengthString(12);
    formats.longTime.pmDesignator = data.ConsumeRandomLengthString(12);

    OrderRecordFields fields;
    for (QString* field :
         {&fields.localAddress, &fields.name, &fields.surname, &fields.n2, &fields.adr, &fields.city,
          &fields.country, &fields.mail, &fields.productCode, &fields.volumeSerial, &fields.hwProfileId})
        *field = Text(data);
    const bool si = data.ConsumeBool();
    const bool no = data.ConsumeBool();
    fields.productCode += WordSuffix(si, no);
    FUZZ_REQUIRE(fields.productCode.endsWith(WordSuffix(si, no)));
    FUZZ_REQUIRE(WordSuffix(si, no).size() == 8 * (int(si) + int(no)));

    // The clock's range on Windows, and any of the user's formats.
    platform::LocalDateTime time;
    time.year = data.ConsumeIntegralInRange(1601, 30827);
    time.month = data.ConsumeIntegralInRange(1, 12);
    time.day = data.ConsumeIntegralInRange(1, 31);
    time.hour = data.ConsumeIntegralInRange(0, 23);
    time.minute = data.ConsumeIntegralInRange(0, 59);
    time.second = data.ConsumeIntegralInRange(0, 59);
    time.millisecond = data.ConsumeIntegralInRange(0, 999);
    formats.longTime.leadingZeroHour = data.ConsumeBool();
    formats.longTime.twelveHour = data.ConsumeBool();
    formats.longTime.markerBeforeTime = data.ConsumeBool();

    // The stamp: the date, and the time unless it is midnight; the eleventh character a hyphen.
    fields.stamp = MakeOrderStamp(time, formats);
    std::string plain = platform::FormatShortDate(formats.shortDatePattern, time);
    if (time.hour != 0 || time.minute != 0 || time.second != 0)
        plain += ' ' + platform::FormatLongTime(formats.longTime, time);
    std::u32string expected = QString::fromUtf8(plain).toStdU32String();
    if (expected.size() >= 11)
        expected[10] = U'-';
    FUZZ_REQUIRE(fields.stamp.toStdU32String() == expected);

    const QStringList lines = BuildOrderRecord(fields);
    FUZZ_REQUIRE(lines.size() == 10);
    const std::array<QString, 10> values = {
        QStringLiteral("ORDINE:"),
        fields.stamp,
        fields.localAddress,
        fields.name + QStringLiteral(" - ") + fields.surname,
        fields.n2,
        fields.adr + u' ' + fields.city + u' ' + fields.country,
        fields.mail,
        fields.productCode,
        fields.volumeSerial,
        fields.hwProfileId,
    };
    QByteArray expectedFile;
    bool lineBreakInside = false;
    for (int k = 0; k < 10; ++k) {
        FUZZ_REQUIRE(lines[k] == QStringLiteral(" %%1& ").arg(k) + values[std::size_t(k)]);
        CheckEncoding(lines[k]);
        expectedFile += ToCp1252(lines[k]) + "\r\n";
        lineBreakInside = lineBreakInside || lines[k].contains(u'\r') || lines[k].contains(u'\n');
    }
    expectedFile += "\r\n";
    const QByteArray file = OrderFileText(lines);
    FUZZ_REQUIRE(file == expectedFile);
    if (!lineBreakInside) {
        const QList<QByteArray> fileLines = file.split('\n');
        FUZZ_REQUIRE(fileLines.size() == 12 && fileLines.last().isEmpty() && fileLines[10] == "\r");
        for (int k = 0; k < 10; ++k)
            FUZZ_REQUIRE(fileLines[k] == ToCp1252(lines[k]) + '\r');
    }

    // Every byte is one character and back.
    const std::string rest = data.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    const QString decoded = FromCp1252(bytes);
    FUZZ_REQUIRE(decoded.size() == bytes.size() && ToCp1252(decoded) == bytes);
    for (const QChar c : decoded)
        FUZZ_REQUIRE(IsCp1252Char(c.unicode()));
    return 0;
}
