/*
 * Asks for a password in a modal dialog and stores the answer for the password component. Each
 * keystroke runs update, which shows the strength and any mismatch for a new password and enables
 * OK only for usable input. takePassword copies the text into a SecretString as UTF-8 and
 * overwrites the temporary buffer and both fields; the destructor wipes the fields again.
 * PasswordDialogComponent::Run builds the dialog on the UI thread and writes the accepted
 * password, in stored-text form, into the state under PasswordTag::TEXT.
 */
#include "desktop/PasswordDialog.h"

#include "app/LocalisedStrings.h"
#include "desktop/DialogButtons.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

// Overwrites the field's text with NUL characters of the same length before clearing it.
void wipe(QLineEdit* field)
{
    QString typed = field->text();
    typed.fill(QChar(0));
    field->setText(typed);
    field->clear();
}

} // namespace

PasswordDialog::PasswordDialog(const QString& prompt, bool newPassword, QWidget* parent)
    : QDialog(parent)
    , m_newPassword(newPassword)
    , m_password(new QLineEdit(this))
    , m_confirmation(new QLineEdit(this))
    , m_strength(new QProgressBar(this))
    , m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(text(STRING_APPLICATION_TITLE));
    setModal(true);
    m_password->setObjectName(QStringLiteral("password"));
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    for (QLineEdit* field : {m_password, m_confirmation}) {
        field->setEchoMode(QLineEdit::Password);
        field->setMinimumWidth(280);
        // Both fields trigger update, so the strength, the mismatch note and the OK state follow
        // every keystroke.
        connect(field, &QLineEdit::textChanged, this, &PasswordDialog::update);
    }
    m_strength->setRange(0, 100);
    m_strength->setTextVisible(false);
    m_strength->setMaximumHeight(10);
    m_problem->setStyleSheet(QStringLiteral("color: #a01818;"));

    auto* prompted = new QLabel(prompt);
    prompted->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(prompted);
    form->addRow(text(STRING_PASSWORD_FIELD), m_password);
    // Only a new password shows the confirmation, strength and problem rows; for an existing file
    // they stay hidden children of the dialog.
    if (newPassword) {
        form->addRow(text(STRING_PASSWORD_AGAIN), m_confirmation);
        form->addRow(text(STRING_PASSWORD_STRENGTH), m_strength);
        form->addRow(m_problem);
    } else {
        m_confirmation->hide();
        m_strength->hide();
        m_problem->hide();
    }
    QDialogButtonBox* buttons = OkCancelButtons(this);
    // Kept before update() runs, because update dereferences m_ok.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Sets the initial state: with empty fields, OK starts disabled.
    update();
}

PasswordDialog::~PasswordDialog()
{
    wipe(m_password);
    wipe(m_confirmation);
}

// Each length unit is worth 4 points plus 2 per kind of character present, capped at 100. For
// example, "abc1" has 2 kinds, giving 4 * 8 = 32; "Abc1!xyz" has 4 kinds, giving 8 * 12 = 96; an
// empty password gives 0.
int PasswordDialog::Strength(const QString& password)
{
    bool lower = false, upper = false, digit = false, other = false;
    for (QChar c : password) {
        lower |= c.isLower();
        upper |= c.isUpper();
        digit |= c.isDigit();
        other |= !c.isLetterOrNumber();
    }
    const int kinds = int(lower) + int(upper) + int(digit) + int(other);
    return std::min(100, static_cast<int>(password.size()) * (4 + 2 * kinds));
}

void PasswordDialog::update()
{
    const QString typed = m_password->text();
    bool usable = !typed.isEmpty();
    if (m_newPassword) {
        m_strength->setValue(Strength(typed));
        // The mismatch note appears only once something has been typed in the confirmation field.
        const bool differ = !m_confirmation->text().isEmpty() && m_confirmation->text() != typed;
        m_problem->setText(differ ? text(STRING_PASSWORDS_DIFFER) : QString());
        // A new password is usable only when it is non-empty and the confirmation matches it
        // exactly.
        usable = usable && m_confirmation->text() == typed;
    }
    m_ok->setEnabled(usable);
}

SecretString PasswordDialog::takePassword()
{
    QByteArray utf8 = m_password->text().toUtf8();
    SecretString secret(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
    WipeBuffer(utf8.data(), static_cast<size_t>(utf8.size()));
    wipe(m_password);
    wipe(m_confirmation);
    return secret;
}

PasswordDialogComponent::RunAnswer PasswordDialogComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    // Any earlier password is removed first, so a cancel leaves none in the state.
    state.Remove(PasswordTag::TEXT);
    // EXISTING defaults to 1, so the dialog asks for a new password only when the parameter is
    // explicitly 0.
    const bool newPassword = parameters.GetByte(PasswordTag::EXISTING, 1) == 0;
    QString prompt = QString::fromStdString(platform::fromStoredText(parameters.GetText(PasswordTag::TEXT)));
    if (prompt.isEmpty())
        prompt = text(STRING_PASSWORD_PROMPT);

    SecretString password;
    // The dialog is created, run and destroyed on the UI thread; the password comes back through
    // the captured reference.
    RunOnUiThread([&] {
        PasswordDialog dialog(prompt, newPassword, QApplication::activeWindow());
        if (dialog.exec() == QDialog::Accepted)
            password = dialog.takePassword();
    });
    // A cancel, which leaves the password empty, returns the default answer with nothing stored.
    if (password.str().empty())
        return {};
    std::string stored = platform::toStoredText(password.str());
    state.SetText(PasswordTag::TEXT, stored);
    // The plain stored copy is wiped once the state holds its own copy.
    WipeString(stored);
    return {1, true};
}

} // namespace devadire::desktop
