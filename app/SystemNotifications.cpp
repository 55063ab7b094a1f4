#include "app/SystemNotifications.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include "platform/UiaNotification.h"
#endif

namespace {

class PlatformNotifications final : public SystemNotifications {
public:
    void notify([[maybe_unused]] QWidget* window, [[maybe_unused]] const QString& text) override {
#ifdef Q_OS_WIN
        // Only the Windows platform's window ids are window handles (not the offscreen platform's of the
        // tests). A window without a native window yet has nobody to tell.
        if (!window || QGuiApplication::platformName() != QLatin1String("windows"))
            return;
        const WId id = window->window()->internalWinId();
        if (id == 0)
            return;
        platform::RaiseUiaNotification(reinterpret_cast<HWND>(id), text.toStdWString());
#endif
    }
};

SystemNotifications* installed = nullptr;

} // namespace

SystemNotifications& systemNotifications() {
    static PlatformNotifications platformOwn;
    return installed ? *installed : platformOwn;
}

void setSystemNotifications(SystemNotifications* notifications) {
    installed = notifications;
}
