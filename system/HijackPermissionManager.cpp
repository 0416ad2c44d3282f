/*
 * Keeps pending hijack-permission requests in a vector with the newest inserted at the front, so
 * back() is always the oldest, the one shown and popped. step runs each cycle: it shows the oldest
 * while its instrument still exists, drops it otherwise, and hides the view when the queue is
 * empty. m_viewMayShow makes that hide happen once, until a request is seen again.
 */
#include "HijackPermissionManager.h"

#include <ASystem.h>
#include <HijackRequestViewController.h>
#include <InstrumentManager.h>

namespace {

HijackRequestViewController *requestView()
{
    ASystem *system = ASystem::instance();
    return system ? system->getHijackRequestViewController() : nullptr;
}

void hideRequestView()
{
    if (HijackRequestViewController *view = requestView())
        emit view->hide();
}

} // namespace

HijackPermissionManager::HijackPermissionManager() = default;

HijackPermissionManager::~HijackPermissionManager() = default;

void HijackPermissionManager::step()
{
    if (m_requests.empty()) {
        if (m_viewMayShow) {
            hideRequestView();
            m_viewMayShow = false;
        }
        return;
    }
    m_viewMayShow = true;
    // Copied from back(), the oldest.
    const HijackPermissionRequest oldest = m_requests.back();
    ASystem *system = ASystem::instance();
    InstrumentManager *manager = system ? system->getInstrumentManager() : nullptr;
    if (manager && manager->findInstrument(oldest.getInstrumentName())) {
        // Again every cycle while it waits: the window tolerates repeated shows.
        if (HijackRequestViewController *view = requestView())
            view->showRequest(oldest);
        return;
    }
    // Its instrument was removed meanwhile: nobody waits for the answer.
    hideRequestView();
    // The next cycle shows the request that is now oldest.
    m_requests.pop_back();
}

int HijackPermissionManager::addRequest(const QString &instrumentName)
{
    // With 50 pending, the 51st is refused.
    if (requestCount() >= kMaxRequests)
        return -1;
    m_requests.insert(m_requests.begin(), HijackPermissionRequest(instrumentName));
    return 0;
}

int HijackPermissionManager::answerRequest(const QString &requestId)
{
    // Only the oldest, shown request can be answered; any other id gives -1.
    if (m_requests.empty() || m_requests.back().getId() != requestId)
        return -1;
    hideRequestView();
    m_requests.pop_back();
    return 0;
}

void HijackPermissionManager::clear()
{
    m_requests.clear();
    hideRequestView();
    m_viewMayShow = false;
}
