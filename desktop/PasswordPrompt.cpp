/*
 * Asks for a password with modal Qt input boxes and stores it for the password component. ask
 * returns the typed text as a UTF-8 SecretString and overwrites its temporary copies. Run asks
 * once, and asks a second time for a new password, comparing the two answers. On success it writes
 * the password in stored-text form under PasswordTag::TEXT; on a cancel, an empty answer or a
 * mismatch it returns the default answer and stores nothing.
 */
#include "desktop/PasswordPrompt.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace devadire::desktop {

namespace {

// The text typed, wiped from Qt's copy as far as Qt lets us; empty when cancelled.
SecretString ask(const QString& caption, const QString& prompt, bool& accepted)
{
    QString text
        = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Password, {}, &accepted);
    QByteArray utf8 = text.toUtf8();
    SecretString secret(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
    WipeBuffer(utf8.data(), static_cast<size_t>(utf8.size()));
    // Overwrites the local QString, which holds its own copy of the text.
    text.fill(QChar(0));
    return secret;
}

} // namespace

PasswordPrompt::RunAnswer PasswordPrompt::Run(const CValueSet& parameters, CValueSet& state)
{
    state.Remove(PasswordTag::TEXT);
    const bool newPassword = parameters.GetByte(PasswordTag::EXISTING, 1) == 0;
    QString caption = QString::fromStdString(GetString(STRING_APPLICATION_TITLE));
    QString prompt = QString::fromStdString(platform::fromStoredText(parameters.GetText(PasswordTag::TEXT)));
    if (prompt.isEmpty())
        prompt = QString::fromStdString(GetString(STRING_PASSWORD_PROMPT));

    bool accepted = false;
    SecretString password = ask(caption, prompt, accepted);
    // The state was already cleared, so a cancel or an empty answer leaves no password in it.
    if (!accepted || password.str().empty())
        return {};
    if (newPassword) {
        SecretString again = ask(caption, QString::fromStdString(GetString(STRING_PASSWORD_AGAIN)), accepted);
        if (!accepted)
            return {};
        // Differing answers are reported to the user, and nothing is stored.
        if (again.str() != password.str()) {
            QMessageBox::warning(QApplication::activeWindow(), caption,
                                 QString::fromStdString(GetString(STRING_PASSWORDS_DIFFER)));
            return {};
        }
    }
    std::string stored = platform::toStoredText(password.str());
    state.SetText(PasswordTag::TEXT, stored);
    WipeString(stored);
    return {1, true};
}

} // namespace devadire::desktop
