#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace devadire {
class CValueSet;
}

namespace devadire::desktop {

// The configuration sheet with its page "General": keep the time stamps of carrier files, the
// standard password file, encrypt only by default and smart-card support.
class ConfigurationSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit ConfigurationSheet(QWidget* parent = nullptr);

    // Fills the page from the settings.
    void load(const CValueSet& settings);
    // Writes the page's values into the settings (flags and choices as bytes, the file as text).
    void store(CValueSet& settings) const;

    QCheckBox* keepTimeStamp() const { return m_keepTimeStamp; }
    QLineEdit* passwordFile() const { return m_passwordFile; }
    QPushButton* browseButton() const { return m_browse; }
    QCheckBox* encryptOnly() const { return m_encryptOnly; }
    QCheckBox* useSmartCard() const { return m_useSmartCard; }
    // Index 0 classic, 1 sealed.
    QComboBox* protectionFormat() const { return m_protectionFormat; }
    // Index 0 ±1, 1 replace bits.
    QComboBox* embedding() const { return m_embedding; }
    QCheckBox* askBeforeVisibleHiding() const { return m_askBeforeVisibleHiding; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void browse();

    QCheckBox* m_keepTimeStamp;
    QLineEdit* m_passwordFile;
    QPushButton* m_browse;
    QCheckBox* m_encryptOnly;
    QCheckBox* m_useSmartCard;
    QComboBox* m_protectionFormat;
    QComboBox* m_embedding;
    QCheckBox* m_askBeforeVisibleHiding;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace devadire::desktop
