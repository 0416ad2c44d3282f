#include "OwedSaveQuestion.h"

#include "ConfigFileSave.h"

#include <AConfirmationView.h>
#include <GUIFactory.h>
#include <ORQLogging.h>
#include <SystemConfigXml.h>


OwedSaveQuestion::OwedSaveQuestion(std::function<void()> close) : m_close(std::move(close)) {}

OwedSaveQuestion::~OwedSaveQuestion()
{
    delete m_view;
}

void OwedSaveQuestion::quit()
{
    QString problem;
    if (ConfigFileSave::saveOwedNow(&problem) < 0) {
        ask(problem);
        return;
    }
    dismiss();
    m_close();
}

void OwedSaveQuestion::dismiss()
{
    if (m_view)
        m_view->onHide();
}

void OwedSaveQuestion::ask(const QString &problem)
{
    if (!m_view) {
        m_view = GUIFactory::getInstance()->createViewAs<AConfirmationView>(kViewTypeConfirmation);
        if (!m_view) {
            // Nobody to ask: the close goes on, and says what it could not save.
            KIV_LOG(2, "The question about the unsaved change could not be made\n");
            m_close();
            return;
        }
        // The box opens on TRY AGAIN, which Escape answers too: no key loses the change.
        connect(m_view, &AConfirmationView::OkButtonClick, this, &OwedSaveQuestion::onQuitWithout,
                Qt::DirectConnection);
        connect(m_view, &AConfirmationView::CancelButtonClick, this, &OwedSaveQuestion::quit,
                Qt::DirectConnection);
    }
    KIV_LOG(3, "Quit asked while the change in use could not be saved to %s (%s)\n",
            qUtf8Printable(systemConfigFilePath()), qUtf8Printable(problem));
    m_view->onSetTextContent(
        tr("The change in use could not be saved to %1 (%2). Make room for it and TRY AGAIN, "
           "or QUIT without it: the next start uses the file as it is.")
            .arg(systemConfigFilePath(), problem),
        tr("QUIT"), tr("TRY AGAIN"));
    m_view->onHide();
    m_view->onShow();
}

void OwedSaveQuestion::onQuitWithout()
{
    // Room may have come meanwhile: then nothing is lost, and nothing is said.
    QString problem;
    if (ConfigFileSave::saveOwedNow(&problem) < 0)
        KIV_LOG(3, "Quit without the change in use, as the user chose: %s keeps older settings\n",
                qUtf8Printable(systemConfigFilePath()));
    dismiss();
    m_close();
}
