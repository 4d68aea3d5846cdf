/*
 * Implements the message box, wait cursor, progress and event-pumping calls for Qt. messageBox
 * records every message and then answers either from the scripted queue or from a real
 * QMessageBox. A counter pairs showWaitCursor and hideWaitCursor calls with Qt's override-cursor
 * stack. The progress calls only emit signals, which MainWindow turns into status-bar updates.
 */
#include "desktop/QtUserInterface.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

namespace devadire::desktop {

namespace {

QMessageBox::Icon toQtIcon(platform::MessageIcon icon)
{
    switch (icon) {
    case platform::MessageIcon::Information:
        return QMessageBox::Information;
    case platform::MessageIcon::Question:
        return QMessageBox::Question;
    case platform::MessageIcon::Warning:
        return QMessageBox::Warning;
    case platform::MessageIcon::Error:
        return QMessageBox::Critical;
    case platform::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int QtUserInterface::messageBox(const std::string& text, platform::MessageButtons buttons, platform::MessageIcon icon,
                                const std::string& caption)
{
    // Messages are recorded in both modes, so tests can inspect real runs as well.
    m_shown.push_back({text, buttons, icon, caption});
    const bool yesNo = buttons == platform::MessageButtons::YesNo;
    if (m_scripted) {
        // The fallback answer is No for Yes/No boxes and OK for all others.
        int answer = yesNo ? platform::ANSWER_NO : platform::ANSWER_OK;
        if (!m_nextAnswers.empty()) {
            answer = m_nextAnswers.front();
            m_nextAnswers.pop_front();
        }
        return answer;
    }

    // An empty caption falls back to the application title.
    QMessageBox box(toQtIcon(icon),
                    QString::fromStdString(caption.empty() ? GetString(STRING_APPLICATION_TITLE) : caption),
                    QString::fromStdString(text), QMessageBox::NoButton, QApplication::activeWindow());
    // Every button set other than YesNo gets a single OK button and returns OK.
    if (!yesNo) {
        box.addButton(QString::fromStdString(GetString(STRING_OK)), QMessageBox::AcceptRole);
        box.exec();
        return platform::ANSWER_OK;
    }
    QPushButton* yes = box.addButton(QString::fromStdString(GetString(STRING_YES)), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromStdString(GetString(STRING_NO)), QMessageBox::NoRole);
    // Enter answers Yes and Escape answers No.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Any way of closing other than clicking Yes counts as No.
    return box.clickedButton() == yes ? platform::ANSWER_YES : platform::ANSWER_NO;
}

void QtUserInterface::showWaitCursor()
{
    // The count lets hideWaitCursor restore only as many cursors as were pushed; an extra hide
    // does nothing.
    ++m_waitCursors;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtUserInterface::hideWaitCursor()
{
    if (m_waitCursors == 0)
        return;
    --m_waitCursors;
    QApplication::restoreOverrideCursor();
}

void QtUserInterface::showProgress(const std::string& text)
{
    emit progressShown(QString::fromStdString(text));
}

void QtUserInterface::setProgress(uint64_t done, uint64_t total)
{
    emit progressChanged(done, total);
}

void QtUserInterface::hideProgress()
{
    emit progressHidden();
}

void QtUserInterface::pumpMessages()
{
    QCoreApplication::processEvents();
}

} // namespace devadire::desktop
