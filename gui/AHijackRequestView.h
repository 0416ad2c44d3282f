#pragma once

#include "AView.h"

#include <HijackPermissionRequest.h>

#include <QPointer>

// The hijack request window as its controller sees it: one request at a time, answered
// with its instrument name and id.
class AHijackRequestView : public AView
{
    Q_OBJECT
public:
    AHijackRequestView(ViewType type, QWidget *parent);
    ~AHijackRequestView() override;

    // The window it stays above while it asks: the main window.
    void setOwnerWindow(QWidget *owner) { m_owner = owner; }

signals:
    void okButtonClick(const QString &instrumentName, const QString &requestId);
    void cancelButtonClick(const QString &instrumentName, const QString &requestId);

public slots:
    // Shows the request, replacing the one shown before.
    virtual void onShowDialog(const HijackPermissionRequest &request) = 0;

protected:
    // Before it is shown: a window transient for the owner is kept above it by the window
    // manager, without blocking it.
    void stayAboveOwner();

private:
    QPointer<QWidget> m_owner;
};
