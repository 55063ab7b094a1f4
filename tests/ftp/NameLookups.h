#pragma once

#include <QStringList>

// The host names that this process asked the system to look up (Linux: getaddrinfo, through which Qt's
// host lookups go), whether the lookup then succeeded or failed. The test program's own getaddrinfo
// notes the name and hands the call on to the C library's.
QStringList NamesLookedUp();
