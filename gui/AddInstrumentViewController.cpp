/*
 * Bridges the add-device operation and its dialog. init obtains the view from GUIFactory and wires
 * it. The show and hide methods only emit signals, which reach the view queued. The view's OK and
 * CANCEL become submitAddInstrument and cancelAddInstrument on ASystem. The controller owns the
 * view and deletes it.
 */
#include "AddInstrumentViewController.h"

#include "AAddInstrumentView.h"
#include "GUIFactory.h"

#include <ASystem.h>
#include <ORQLogging.h>

#include <exception>

AddInstrumentViewController::AddInstrumentViewController() = default;

AddInstrumentViewController::~AddInstrumentViewController()
{
    // The view is built without a parent, so this destructor is what frees it.
    delete m_view;
    m_view = nullptr;
}

int AddInstrumentViewController::init()
{
    try {
        m_view = GUIFactory::getInstance()->createViewAs<AAddInstrumentView>(kViewTypeAddInstrument);
        if (!m_view)
            return -1;
        // Queued, because the emit may come from the operation's thread; the slot then runs later
        // in the view's thread.
        connect(this, &AddInstrumentViewController::show, m_view, &AView::onShow,
                Qt::QueuedConnection);
        connect(this, &AddInstrumentViewController::hide, m_view, &AView::onHide,
                Qt::QueuedConnection);
        connect(this, &AddInstrumentViewController::showPleaseWaitDialog, m_view,
                &AAddInstrumentView::onShowPleaseWaitDialog, Qt::QueuedConnection);
        connect(this, &AddInstrumentViewController::hidePleaseWaitDialog, m_view,
                &AAddInstrumentView::onHidePleaseWaitDialog, Qt::QueuedConnection);
        connect(this, &AddInstrumentViewController::showToCorrect, m_view,
                &AAddInstrumentView::onShowToCorrect, Qt::QueuedConnection);
        // Direct, because the view emits inside its click handler on the GUI thread, so the
        // command is sent at once.
        connect(m_view, &AAddInstrumentView::OkButtonClick, this,
                &AddInstrumentViewController::onOkButtonClick, Qt::DirectConnection);
        connect(m_view, &AAddInstrumentView::CancelButtonClick, this,
                &AddInstrumentViewController::onCancelButtonClick, Qt::DirectConnection);
    } catch (const std::exception &e) {
        // Any std::exception from the factory or from connect is logged at level 2 and reported as
        // -1, the same as a missing view.
        KIV_LOG(2, "AddInstrumentViewController: init failed: %s\n", e.what());
        return -1;
    }
    return 0;
}

void AddInstrumentViewController::showView()
{
    emit show();
}

void AddInstrumentViewController::hideView()
{
    emit hide();
}

void AddInstrumentViewController::showPleaseWait(const QString &text)
{
    emit showPleaseWaitDialog(text);
}

void AddInstrumentViewController::hidePleaseWait()
{
    emit hidePleaseWaitDialog();
}

void AddInstrumentViewController::showViewToCorrect(AAddInstrumentView::Field field)
{
    emit showToCorrect(field);
}

void AddInstrumentViewController::onOkButtonClick(const QString &address, const QString &password)
{
    // Without an ASystem instance the click is dropped silently.
    if (ASystem *system = ASystem::instance())
        system->submitAddInstrument(address, password);
}

void AddInstrumentViewController::onCancelButtonClick()
{
    if (ASystem *system = ASystem::instance())
        system->cancelAddInstrument();
}
