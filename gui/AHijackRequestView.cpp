#include "AHijackRequestView.h"

#include <QWindow>

AHijackRequestView::AHijackRequestView(ViewType type, QWidget *parent) : AView(type, parent) {}

AHijackRequestView::~AHijackRequestView() = default;

void AHijackRequestView::stayAboveOwner()
{
    if (!m_owner || !m_owner->windowHandle())
        return;
    // The window system reads it when the window is mapped.
    create();
    windowHandle()->setTransientParent(m_owner->windowHandle());
}
