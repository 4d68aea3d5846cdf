#pragma once

#include "components/CDialogComponent.h"
#include "components/IPasswordComponent.h"
#include "platform/Wipe.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace devadire::desktop {

// Asks for a password: once for an existing file, twice for a new one, with a strength display
// for a new password. OK stays disabled until the input can be used.
class PasswordDialog final : public QDialog
{
    Q_OBJECT

public:
    PasswordDialog(const QString& prompt, bool newPassword, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // The password typed, as UTF-8; the dialog's fields are wiped afterwards.
    SecretString takePassword();
    // 0..100: how hard the password is to guess, from its length and the kinds of characters.
    static int Strength(const QString& password);

private:
    void update();

    bool m_newPassword;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QProgressBar* m_strength;
    QLabel* m_problem;
    QPushButton* m_ok;
};

// The password component of the desktop: the dialog above, on the user-interface thread whoever
// asks.
class PasswordDialogComponent final : public CDialogComponent<IPasswordComponent>
{
protected:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;
};

} // namespace devadire::desktop
