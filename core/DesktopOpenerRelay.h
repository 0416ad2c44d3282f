#pragma once

#include <QObject>

// Carries the desktop opener's verdict from the thread that waits for it to the thread of
// the object that asked, as a queued signal: once that object is gone, the connection is
// gone with it, and nothing is called into what it belonged to.
class DesktopOpenerRelay : public QObject
{
    Q_OBJECT
signals:
    void ended(bool opened);
};
