// Which host names the client asks the system about: none for a reserved ".invalid" name or an address
// written out, the name itself otherwise.
#include "FtpTestDriver.h"
#include "NameLookups.h"
#include "ScriptedFtpServer.h"

#include "ftp/FtpClient.h"

#include <gtest/gtest.h>

namespace {

// "localhost" in a spelling not used before in this process, so that Qt's cache of lookups cannot
// answer for the system.
QString FreshLocalhostSpelling() {
    static int next = 0;
    QString name = QStringLiteral("localhost");
    const int variant = ++next;
    for (int i = 0; i < name.size(); ++i) {
        if (variant & (1 << i))
            name[i] = name[i].toUpper();
    }
    return name;
}

TEST(FtpClientLookup, AsksTheSystemOnlyAboutNamesThatNeedIt) {
    const QString localhost = FreshLocalhostSpelling();
    const struct {
        QString host;
        bool lookedUp;
        const char* error; // nullptr: connected
    } cases[] = {
        {localhost, true, nullptr}, // shows that the lookups of the client are seen here
        {QStringLiteral("127.0.0.1"), false, nullptr},
        {QStringLiteral("no-such-host.invalid"), false, "Null Remote Address"},
        {QStringLiteral("ORDERS.INVALID."), false, "Null Remote Address"},
        {QStringLiteral("invalid"), false, "Null Remote Address"},
    };
    for (const auto& c : cases) {
        ScriptedFtpServer server;
        FtpClient client;
        PrepareClient(client, server.port());
        client.Host = c.host;
        const qsizetype before = NamesLookedUp().size();
        const QString error = TypedErrorOf(Outcome([&] {
            client.Connect();
            client.Disconnect();
        }));
        EXPECT_EQ(error,
                  c.error ? QStringLiteral("ESockError: ") + c.error : QStringLiteral("<nothing raised>"))
            << c.host.toStdString();
        // The system is asked in lower case.
        const QStringList asked = NamesLookedUp().mid(before);
        EXPECT_EQ(asked, c.lookedUp ? QStringList{c.host.toLower()} : QStringList())
            << c.host.toStdString() << ": " << asked.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
