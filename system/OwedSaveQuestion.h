#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AConfirmationView;

// The user's quit from a window while a change is in use but not in "_config.xml" (a full
// disk): the save is tried once more at once, and while it still fails the user is asked,
// with the reason and the path, to make room and try again or to quit without the change.
// The close waits for the answer. GUI thread.
class OwedSaveQuestion : public QObject
{
    Q_OBJECT
public:
    // `close` goes on with the close; called once nothing is owed, or on QUIT.
    explicit OwedSaveQuestion(std::function<void()> close);
    ~OwedSaveQuestion() override;

    // Closes when nothing is owed any more; otherwise asks (again).
    void quit();
    // A close that asks nobody (a signal, the display gone): an open question goes.
    void dismiss();

    // The question's box; null until first asked.
    AConfirmationView *getView() const { return m_view; }

private:
    void ask(const QString &problem);
    void onQuitWithout();

    std::function<void()> m_close;
    AConfirmationView *m_view = nullptr;
};
