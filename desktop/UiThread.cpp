/*
 * Moves user-interface calls from worker threads to the thread of the application object.
 * RunOnUiThread runs work directly on that thread; from any other thread it queues the work and
 * blocks until it has run, so the UI thread must be processing events. WorkerUserInterface
 * forwards its calls to m_target. messageBox waits for the answer, while cursor and progress calls
 * are queued without waiting and dropped once m_progressDropped is set.
 */
#include "desktop/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace devadire::desktop {

namespace {

bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void RunOnUiThread(const std::function<void()>& work)
{
    if (onUiThread())
        work();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

void WorkerUserInterface::post(std::function<void()> call)
{
    if (m_progressDropped)
        return;
    if (onUiThread())
        call();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

int WorkerUserInterface::messageBox(const std::string& text, platform::MessageButtons buttons,
                                    platform::MessageIcon icon, const std::string& caption)
{
    int answer = 0;
    RunOnUiThread([&] { answer = m_target.messageBox(text, buttons, icon, caption); });
    return answer;
}

void WorkerUserInterface::showWaitCursor()
{
    post([this] { m_target.showWaitCursor(); });
}

void WorkerUserInterface::hideWaitCursor()
{
    post([this] { m_target.hideWaitCursor(); });
}

void WorkerUserInterface::showProgress(const std::string& text)
{
    // text is copied into the call because the call may run after showProgress returns.
    post([this, text] { m_target.showProgress(text); });
}

void WorkerUserInterface::setProgress(uint64_t done, uint64_t total)
{
    post([this, done, total] { m_target.setProgress(done, total); });
}

void WorkerUserInterface::hideProgress()
{
    post([this] { m_target.hideProgress(); });
}

void WorkerUserInterface::pumpMessages()
{
    if (onUiThread())
        m_target.pumpMessages();
}

} // namespace devadire::desktop
