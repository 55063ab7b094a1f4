#include "platform/UiaNotification.h"

#ifdef _WIN32

#include <new>
#include <oleauto.h>

namespace platform {
namespace {

// UI Automation's "element not available"; MinGW-w64's uiautomationcoreapi.h, which defines it, does not
// compile as C++ (a parameter there is named "new").
constexpr HRESULT ElementNotAvailable = HRESULT(0x80040201);

// The source of a notification: the window's own element. It answers no property itself, so that every
// property (name, native window handle, process) comes from the window's host provider, as for the
// element that Qt's provider makes of the window.
class WindowElement final : public IRawElementProviderSimple {
public:
    WindowElement(HWND window, decltype(UiaEntryPoints::hostProviderFromHwnd) hostProviderFromHwnd)
        : window_(window), hostProviderFromHwnd_(hostProviderFromHwnd) {}
    WindowElement(const WindowElement&) = delete;
    WindowElement& operator=(const WindowElement&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_INVALIDARG;
        if (id == __uuidof(IUnknown) || id == __uuidof(IRawElementProviderSimple)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(enum ProviderOptions* options) override {
        if (!options)
            return E_INVALIDARG;
        *options = ProviderOptions(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
        if (!pattern)
            return E_INVALIDARG;
        *pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override {
        if (!value)
            return E_INVALIDARG;
        VariantInit(value); // empty: the host provider answers
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host)
            return E_INVALIDARG;
        *host = nullptr;
        // A client may ask after the window has gone.
        if (!IsWindow(window_))
            return ElementNotAvailable;
        return hostProviderFromHwnd_(window_, host);
    }

private:
    ~WindowElement() = default; // only Release deletes

    LONG references_ = 1;
    const HWND window_;
    const decltype(UiaEntryPoints::hostProviderFromHwnd) hostProviderFromHwnd_;
};

// A BSTR that lives as long as the call that borrows it.
class OwnedBstr {
public:
    OwnedBstr(const wchar_t* text, std::size_t length) : text_(SysAllocStringLen(text, UINT(length))) {}
    ~OwnedBstr() { SysFreeString(text_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

template <typename Function> Function EntryPoint(HMODULE library, const char* name) {
    // Through the generic function type, which any function pointer may be cast to and from.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

} // namespace

const UiaEntryPoints& SystemUiaEntryPoints() {
    static const UiaEntryPoints entryPoints = [] {
        UiaEntryPoints found;
        // From the system folder only, never a file of that name beside the program. It stays loaded
        // for the rest of the run, as Qt's own UI Automation support keeps it.
        const HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!core)
            return found;
        found.raiseNotificationEvent =
            EntryPoint<decltype(found.raiseNotificationEvent)>(core, "UiaRaiseNotificationEvent");
        found.hostProviderFromHwnd =
            EntryPoint<decltype(found.hostProviderFromHwnd)>(core, "UiaHostProviderFromHwnd");
        found.clientsAreListening =
            EntryPoint<decltype(found.clientsAreListening)>(core, "UiaClientsAreListening");
        return found;
    }();
    return entryPoints;
}

UiaNotificationOutcome RaiseUiaNotification(HWND window, const std::wstring& text,
                                            const UiaEntryPoints& entryPoints) {
    if (!entryPoints.raiseNotificationEvent || !entryPoints.hostProviderFromHwnd || !window ||
        !IsWindow(window))
        return UiaNotificationOutcome::Unavailable;
    if (entryPoints.clientsAreListening && !entryPoints.clientsAreListening())
        return UiaNotificationOutcome::NoListener;
    const OwnedBstr display(text.data(), text.size());
    const std::wstring activityText(UiaNotificationActivity);
    const OwnedBstr activity(activityText.data(), activityText.size());
    if (!display.get() || !activity.get())
        return UiaNotificationOutcome::Failed;
    auto* element = new (std::nothrow) WindowElement(window, entryPoints.hostProviderFromHwnd);
    if (!element)
        return UiaNotificationOutcome::Failed;
    // UI Automation keeps its own reference to the element for as long as clients need it.
    const HRESULT result = entryPoints.raiseNotificationEvent(element, int(UiaNotificationKind::Other),
                                                              int(UiaNotificationProcessing::All),
                                                              display.get(), activity.get());
    element->Release();
    return SUCCEEDED(result) ? UiaNotificationOutcome::Raised : UiaNotificationOutcome::Failed;
}

} // namespace platform

#endif
