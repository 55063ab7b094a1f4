#pragma once

#include "app/SystemNotifications.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// One event that a screen reader's bridge hears from the program, with what the control that sent it
// said at that moment: its accessible name and description.
struct HeardEvent {
    QAccessible::Event type;
    QString object; // the object name of the control
    QString name;
    QString description;
};

// Hears what the program tells screen readers through Qt's accessibility interface, where a platform
// bridge hears it (AT-SPI on Linux, UI Automation on Windows), while it lives. Qt hands its events to
// an update handler only while accessibility is active, which a screen reader's first request switches
// on; the offscreen platform of the tests has none, so the recorder switches it on and off again.
class AccessibilityRecorder {
public:
    AccessibilityRecorder();
    ~AccessibilityRecorder();
    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    QList<HeardEvent> events;

    // The index of the last focus event, or -1.
    qsizetype lastFocus() const;

private:
    static void Hear(QAccessibleEvent* event);
    QAccessible::UpdateHandler previous_;
};

// The system's notifications for screen readers as a test hears them: every notification with its
// window, instead of the system's own.
class RecordingNotifications final : public SystemNotifications {
public:
    RecordingNotifications() { setSystemNotifications(this); }
    ~RecordingNotifications() override { setSystemNotifications(nullptr); }
    RecordingNotifications(const RecordingNotifications&) = delete;
    RecordingNotifications& operator=(const RecordingNotifications&) = delete;

    void notify(QWidget* window, const QString& text) override { notified.append({window, text}); }

    struct Notification {
        QPointer<QWidget> window;
        QString text;
    };
    QList<Notification> notified;
};
