/*
 * Builds the configuration dialog with one tab, "General", and moves its values to and from a
 * settings value set. load fills the widgets, falling back to defaults for missing tags, and store
 * writes every widget back as a byte or text; the dialog itself only accepts or rejects. Browse
 * fills the file field from an open dialog.
 */
#include "desktop/ConfigurationSheet.h"

#include "app/BuiltInTexts.h"
#include "app/LanguageCode.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "desktop/FileDialog.h"
#include "desktop/StringIds.h"
#include "values/CValueSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

} // namespace

// The widgets start without parents; adding them to layouts under the dialog reparents them, so
// the dialog owns and deletes them. m_ok and m_cancel stay null until the button box makes them.
ConfigurationSheet::ConfigurationSheet(QWidget* parent)
    : QDialog(parent)
    , m_keepTimeStamp(new QCheckBox(text(STRING_KEEP_TIME_STAMP)))
    , m_passwordFile(new QLineEdit)
    , m_browse(new QPushButton(text(STRING_BROWSE)))
    , m_encryptOnly(new QCheckBox(text(STRING_ENCRYPT_ONLY)))
    , m_useSmartCard(new QCheckBox(text(STRING_USE_SMART_CARD)))
    , m_protectionFormat(new QComboBox)
    , m_embedding(new QComboBox)
    , m_askBeforeVisibleHiding(new QCheckBox(text(STRING_ASK_BEFORE_VISIBLE_HIDING)))
    , m_ok(nullptr)
    , m_cancel(nullptr)
{
    setObjectName(QStringLiteral("configurationSheet"));
    setWindowTitle(text(STRING_CONFIGURATION));

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* introduction = new QLabel(text(STRING_GENERAL_INTRODUCTION));
    introduction->setWordWrap(true);
    pageLayout->addWidget(introduction);

    auto* options = new QGroupBox(text(STRING_GENERAL_OPTIONS));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(m_keepTimeStamp);
    auto* fileLabel = new QLabel(text(STRING_STANDARD_PASSWORD_FILE));
    fileLabel->setBuddy(m_passwordFile);
    optionsLayout->addWidget(fileLabel);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_passwordFile, 1);
    fileRow->addWidget(m_browse);
    optionsLayout->addLayout(fileRow);
    optionsLayout->addWidget(m_encryptOnly);
    optionsLayout->addWidget(m_useSmartCard);
    pageLayout->addWidget(options);

    auto* protection = new QGroupBox(text(STRING_PROTECTION_OPTIONS));
    auto* protectionLayout = new QVBoxLayout(protection);
    m_protectionFormat->addItems({text(STRING_FORMAT_CLASSIC), text(STRING_FORMAT_SEALED)});
    m_embedding->addItems({text(STRING_EMBEDDING_PLUS_MINUS_ONE), text(STRING_EMBEDDING_REPLACE)});
    // The caption is the combo box's buddy, so its shortcut moves focus to the box.
    for (auto [label, choice] :
         {std::pair{STRING_PROTECTION_FORMAT, m_protectionFormat}, std::pair{STRING_EMBEDDING, m_embedding}}) {
        auto* caption = new QLabel(text(label));
        caption->setBuddy(choice);
        protectionLayout->addWidget(caption);
        protectionLayout->addWidget(choice);
    }
    protectionLayout->addWidget(m_askBeforeVisibleHiding);
    pageLayout->addWidget(protection);
    pageLayout->addStretch(1);

    auto* tabs = new QTabWidget;
    tabs->addTab(page, text(STRING_PAGE_GENERAL));

    auto* buttons = new QDialogButtonBox;
    // Own localised texts instead of standard buttons; the roles route them to accept and reject.
    m_ok = buttons->addButton(text(STRING_OK), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(text(STRING_CANCEL), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    // 480 pixels wide, as tall as the layout asks.
    resize(480, sizeHint().height());
}

void ConfigurationSheet::load(const CValueSet& settings)
{
    // Defaults for absent tags: keep time stamps, smart cards and asking before visible hiding on,
    // encrypt only off.
    m_keepTimeStamp->setChecked(settings.GetByte(SETTING_KEEP_TIME_STAMP, 1) != 0);
    m_passwordFile->setText(QString::fromStdString(settings.GetText(SETTING_DEFAULT_PW_MANAGEMENT_FILE)));
    m_encryptOnly->setChecked(settings.GetByte(SETTING_ENCRYPT_ONLY, 0) != 0);
    m_useSmartCard->setChecked(settings.GetByte(SETTING_USE_SMART_CARD, 1) != 0);
    // Only byte 1 shows sealed; any other value, known or not, shows classic.
    m_protectionFormat->setCurrentIndex(settings.GetByte(SETTING_PROTECTION_FORMAT, 0) == 1 ? 1 : 0);
    // Inverted: byte 0 shows index 1 (replace bits), anything else index 0 (±1), defaulting to 1.
    // A stored 2 shows ±1 and store writes it back as 1.
    m_embedding->setCurrentIndex(settings.GetByte(SETTING_EMBEDDING, 1) == 0 ? 1 : 0);
    m_askBeforeVisibleHiding->setChecked(settings.GetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 1) != 0);
}

void ConfigurationSheet::store(CValueSet& settings) const
{
    settings.Set(SETTING_KEEP_TIME_STAMP, CTypedValue::Byte(m_keepTimeStamp->isChecked() ? 1 : 0));
    // The field text goes in as it is, so an empty field stores an empty file setting.
    settings.Set(SETTING_DEFAULT_PW_MANAGEMENT_FILE, CTypedValue::Text(m_passwordFile->text().toStdString()));
    settings.Set(SETTING_ENCRYPT_ONLY, CTypedValue::Byte(m_encryptOnly->isChecked() ? 1 : 0));
    settings.Set(SETTING_USE_SMART_CARD, CTypedValue::Byte(m_useSmartCard->isChecked() ? 1 : 0));
    settings.Set(SETTING_PROTECTION_FORMAT, CTypedValue::Byte(m_protectionFormat->currentIndex() == 1 ? 1 : 0));
    // The inverse of load: index 1 stores 0, index 0 stores 1.
    settings.Set(SETTING_EMBEDDING, CTypedValue::Byte(m_embedding->currentIndex() == 1 ? 0 : 1));
    settings.Set(SETTING_ASK_BEFORE_VISIBLE_HIDING, CTypedValue::Byte(m_askBeforeVisibleHiding->isChecked() ? 1 : 0));
}

// Starts at the field's text. The filter keeps the all-files description up to " (" and appends
// "*", so a description "Files (*.*)" becomes "Files (*)".
void ConfigurationSheet::browse()
{
    // "*.*" would miss names without a dot here; every file matches "*".
    FileFilter filter = AllFilesFilter(GetLanguage());
    QString chosen = FileDialog::instance().getOpenFileName(
        this, text(STRING_STANDARD_PASSWORD_FILE), m_passwordFile->text(),
        QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.description).section(" (", 0, 0),
                                      QStringLiteral("*")));
    // A path of one character names no file.
    if (chosen.size() > 1)
        m_passwordFile->setText(chosen);
}

} // namespace devadire::desktop
