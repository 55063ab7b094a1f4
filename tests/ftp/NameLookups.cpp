/*
 * Records each host name passed to getaddrinfo, under a mutex since Qt's lookup threads call it
 * concurrently, then forwards the call to the next definition after this one.
 */
#include "NameLookups.h"

#include <dlfcn.h>
#include <netdb.h>

#include <mutex>

namespace {

std::mutex namesMutex;
QStringList names;

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

} // namespace

QStringList NamesLookedUp() {
    const std::lock_guard lock(namesMutex);
    return names;
}

// Called from Qt's lookup threads.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    {
        const std::lock_guard lock(namesMutex);
        // A null node is recorded as an empty string, so every call adds exactly one entry.
        names << QString::fromUtf8(node ? node : "");
    }
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}
