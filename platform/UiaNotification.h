#pragma once

// A sentence for Windows screen readers as a UI Automation notification on one window. Screen readers
// read it out wherever the focus is, as they read an alert; Qt passes its own alerts to UI Automation
// as a system sound only. Windows only.
#ifdef _WIN32

#include <string>

#include <uiautomationcore.h>
#include <windows.h>

namespace platform {

// The values of UI Automation's NotificationKind and NotificationProcessing (Windows 10 version 1709),
// which MinGW-w64's headers lack.
enum class UiaNotificationKind : int {
    ItemAdded = 0,
    ItemRemoved = 1,
    ActionCompleted = 2,
    ActionAborted = 3,
    Other = 4
};
enum class UiaNotificationProcessing : int {
    ImportantAll = 0,
    ImportantMostRecent = 1,
    All = 2,
    MostRecent = 3,
    CurrentThenMostRecent = 4,
};

// The entry points of uiautomationcore.dll that a notification needs; a null one is missing.
struct UiaEntryPoints {
    HRESULT(WINAPI* raiseNotificationEvent)
    (IRawElementProviderSimple*, int kind, int processing, BSTR displayString, BSTR activityId) = nullptr;
    HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    BOOL(WINAPI* clientsAreListening)() = nullptr;
};

// Looked up once, at the first use, in the system's uiautomationcore.dll. UiaRaiseNotificationEvent
// exists from Windows 10 version 1709 on; an older Windows, and Wine 8, lack it.
const UiaEntryPoints& SystemUiaEntryPoints();

enum class UiaNotificationOutcome {
    Raised,
    Unavailable, // the system has no notifications, or the window is gone
    NoListener,  // no screen reader or other client listens: nothing to tell
    Failed,      // the system refused it; nothing else follows from that
};

// Raises `text` as a notification of kind Other, to be read after what the screen reader is saying
// (processing All), on the element of `window`: a provider of our own whose host is the window, so that
// clients take it for the window itself (a host provider alone cannot raise events). Never throws.
UiaNotificationOutcome RaiseUiaNotification(HWND window, const std::wstring& text,
                                            const UiaEntryPoints& entryPoints = SystemUiaEntryPoints());

// The activity named in every notification of this program, so that a client can tell them apart.
inline constexpr wchar_t UiaNotificationActivity[] = L"PrRedAzo.Announcement";

} // namespace platform

#endif
