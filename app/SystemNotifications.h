#pragma once

#include <QString>

class QWidget;

// Where an announcement goes besides the alert that Qt hands to screen readers: the system's own
// notification for them, on the window it concerns. On Windows that is a UI Automation notification,
// since Qt passes an alert to UI Automation as a system sound only; elsewhere the alert reaches the
// screen reader already, and nothing more is sent.
class SystemNotifications {
public:
    virtual ~SystemNotifications() = default;
    // Never throws and never stops the program: a system without the notification skips it.
    virtual void notify(QWidget* window, const QString& text) = 0;
};

// The notifications in use; the system's own unless a test installed its own.
SystemNotifications& systemNotifications();
void setSystemNotifications(SystemNotifications* notifications); // nullptr restores the system's own
