// The UI Automation notification of an announcement, on a real window of this system. No screen reader
// listens here and Wine lacks the notification itself, so the system's entry points are replaced by
// recording ones where the call must be seen; the system's own are called as they are, to show that a
// system without the notification skips it.
#ifdef _WIN32

#include "platform/UiaNotification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::RaiseUiaNotification;
using platform::UiaEntryPoints;
using platform::UiaNotificationOutcome;

// What the recording entry points were told.
struct Raised {
    std::wstring text;
    std::wstring activity;
    int kind = -1;
    int processing = -1;
    HWND host = nullptr; // the window the element's host provider was asked for
    enum ProviderOptions options = ProviderOptions(0);
    VARTYPE nameType = VT_NULL;
};
std::vector<Raised> raised;
std::vector<HWND> hostsAskedFor;
HRESULT raiseResult = S_OK;
BOOL listening = TRUE;
IRawElementProviderSimple* kept = nullptr; // an element a client holds on to after the event

HRESULT WINAPI RecordHostProvider(HWND window, IRawElementProviderSimple** host) {
    hostsAskedFor.push_back(window);
    *host = nullptr;
    return S_OK;
}

HRESULT WINAPI RecordNotification(IRawElementProviderSimple* element, int kind, int processing, BSTR text,
                                  BSTR activity) {
    Raised call;
    call.text.assign(text, SysStringLen(text));
    call.activity.assign(activity, SysStringLen(activity));
    call.kind = kind;
    call.processing = processing;
    // What UI Automation asks of the element: its host (the window), its options, a property.
    IRawElementProviderSimple* host = nullptr;
    hostsAskedFor.clear();
    if (SUCCEEDED(element->get_HostRawElementProvider(&host)) && !hostsAskedFor.empty())
        call.host = hostsAskedFor.back();
    element->get_ProviderOptions(&call.options);
    VARIANT name;
    if (SUCCEEDED(element->GetPropertyValue(30005 /* UIA_NamePropertyId */, &name)))
        call.nameType = name.vt;
    raised.push_back(call);
    element->AddRef();
    kept = element;
    return raiseResult;
}

BOOL WINAPI RecordListening() {
    return listening;
}

class UiaNotification : public ::testing::Test {
protected:
    void SetUp() override {
        raised.clear();
        hostsAskedFor.clear();
        raiseResult = S_OK;
        listening = TRUE;
        kept = nullptr;
        window = CreateWindowExW(0, L"STATIC", L"order window", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (kept)
            kept->Release();
        if (window)
            DestroyWindow(window);
    }

    HWND window = nullptr;
    const UiaEntryPoints recording{&RecordNotification, &RecordHostProvider, &RecordListening};
};

TEST_F(UiaNotification, IsRaisedOnTheWindowWithTheWholeSentence) {
    const std::wstring sentence = L"Da controllare: scelta del prodotto, codice. Please check: choice of "
                                  L"product, code. \u00e8 \u20ac";
    EXPECT_EQ(RaiseUiaNotification(window, sentence, recording), UiaNotificationOutcome::Raised);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].text, sentence);
    EXPECT_EQ(raised[0].activity, std::wstring(platform::UiaNotificationActivity));
    EXPECT_EQ(raised[0].kind, int(platform::UiaNotificationKind::Other));
    EXPECT_EQ(raised[0].processing, int(platform::UiaNotificationProcessing::All));
    // The element stands for the window: its host is the window's, and it answers no property itself.
    EXPECT_EQ(raised[0].host, window);
    EXPECT_EQ(raised[0].options, ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    EXPECT_EQ(raised[0].nameType, VT_EMPTY);
}

TEST_F(UiaNotification, OutlivesTheCallForAClientThatKeepsItAndTheWindow) {
    ASSERT_EQ(RaiseUiaNotification(window, L"x", recording), UiaNotificationOutcome::Raised);
    ASSERT_NE(kept, nullptr);
    IRawElementProviderSimple* again = nullptr;
    ASSERT_EQ(kept->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&again)),
              S_OK);
    again->Release();
    DestroyWindow(window);
    window = nullptr;
    hostsAskedFor.clear();
    IRawElementProviderSimple* host = nullptr;
    EXPECT_FALSE(SUCCEEDED(kept->get_HostRawElementProvider(&host))) << "the window has gone";
    EXPECT_EQ(host, nullptr);
    EXPECT_TRUE(hostsAskedFor.empty());
}

TEST_F(UiaNotification, IsSkippedWhereItCannotBeHeardAndAFailureStopsNothing) {
    listening = FALSE;
    EXPECT_EQ(RaiseUiaNotification(window, L"x", recording), UiaNotificationOutcome::NoListener);
    listening = TRUE;
    const UiaEntryPoints olderWindows{nullptr, &RecordHostProvider, &RecordListening};
    EXPECT_EQ(RaiseUiaNotification(window, L"x", olderWindows), UiaNotificationOutcome::Unavailable);
    EXPECT_EQ(RaiseUiaNotification(nullptr, L"x", recording), UiaNotificationOutcome::Unavailable);
    EXPECT_TRUE(raised.empty());
    raiseResult = E_FAIL;
    EXPECT_EQ(RaiseUiaNotification(window, L"x", recording), UiaNotificationOutcome::Failed);
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(UiaNotification, TheSystemsOwnEntryPointsRaiseOrSkipButNeverFail) {
    const UiaEntryPoints& system = platform::SystemUiaEntryPoints();
    EXPECT_NE(system.hostProviderFromHwnd, nullptr);
    EXPECT_NE(system.clientsAreListening, nullptr);
    // Wine 8 has no UiaRaiseNotificationEvent; Windows 10 from version 1709 has it, and without a
    // screen reader running nobody listens.
    const UiaNotificationOutcome outcome = RaiseUiaNotification(window, L"Codice da copiare - Code to copy");
    EXPECT_NE(outcome, UiaNotificationOutcome::Failed);
    if (!system.raiseNotificationEvent) {
        EXPECT_EQ(outcome, UiaNotificationOutcome::Unavailable);
    }
}

} // namespace

#endif
