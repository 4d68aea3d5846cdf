/*
 * Builds the password generator dialog and the component that runs it. The dialog makes a new
 * password whenever the length, a character class or the Generate button changes, using the
 * checked classes and platform random bytes. OK stays enabled only while a password is shown. The
 * component reads length and classes from its parameters and shows the dialog on the
 * user-interface thread. It stores an accepted password in the state.
 */
#include "desktop/GeneratorDialog.h"

#include "app/LocalisedStrings.h"
#include "desktop/DialogButtons.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"
#include "platform/FileSystem.h"
#include "providers/CPasswordGeneratorComponent.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

// These three arrays run in parallel: index i gives a class bit, its label string and its checkbox
// object name. Building the boxes and reading them back in generate both rely on that order.
constexpr int32_t CLASS_BITS[]
    = {CharacterClass::LOWER, CharacterClass::UPPER, CharacterClass::DIGITS, CharacterClass::PUNCTUATION};
constexpr uint32_t CLASS_NAMES[]
    = {STRING_GENERATOR_LOWER, STRING_GENERATOR_UPPER, STRING_GENERATOR_DIGITS, STRING_GENERATOR_PUNCTUATION};
constexpr const char* CLASS_OBJECTS[] = {"lower", "upper", "digits", "punctuation"};

} // namespace

GeneratorDialog::GeneratorDialog(int32_t length, int32_t classes, QWidget* parent)
    : QDialog(parent)
    , m_length(new QSpinBox)
    , m_generated(new QLineEdit)
{
    setObjectName(QStringLiteral("generatorDialog"));
    setWindowTitle(text(STRING_GENERATOR_TITLE));
    m_length->setObjectName(QStringLiteral("length"));
    m_length->setRange(1, CPasswordGeneratorComponent::MAX_LENGTH);
    // An out-of-range requested length is clamped into 1 to MAX_LENGTH before it is shown, so a
    // requested 0 becomes 1.
    m_length->setValue(std::clamp(length, 1, CPasswordGeneratorComponent::MAX_LENGTH));
    m_generated->setObjectName(QStringLiteral("generated"));
    m_generated->setReadOnly(true);
    m_generated->setMinimumWidth(320);
    m_generated->setFont(QFont(QStringLiteral("monospace")));

    auto* form = new QFormLayout;
    form->addRow(text(STRING_GENERATOR_LENGTH), m_length);
    for (int index = 0; index < 4; ++index) {
        m_classes[index] = new QCheckBox(text(CLASS_NAMES[index]));
        m_classes[index]->setObjectName(QLatin1String(CLASS_OBJECTS[index]));
        // A box starts checked when its bit is set in `classes`. For example, only the LOWER and
        // DIGITS bits check the first and third boxes.
        m_classes[index]->setChecked((classes & CLASS_BITS[index]) != 0);
        // Signals are connected only after each initial value is set, because generate reads m_ok
        // and all four boxes, which do not exist yet at that point.
        connect(m_classes[index], &QCheckBox::toggled, this, &GeneratorDialog::generate);
        form->addRow(QString(), m_classes[index]);
    }
    auto* again = new QPushButton(text(STRING_GENERATOR_GENERATE));
    again->setObjectName(QStringLiteral("generate"));
    form->addRow(m_generated, again);
    connect(m_length, qOverload<int>(&QSpinBox::valueChanged), this, &GeneratorDialog::generate);
    connect(again, &QPushButton::clicked, this, &GeneratorDialog::generate);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Called once by hand so the dialog opens with a password already shown and OK already in the
    // right state.
    generate();
}

GeneratorDialog::~GeneratorDialog()
{
    QString shown = m_generated->text();
    shown.fill(QChar(0));
    m_generated->setText(shown);
}

void GeneratorDialog::generate()
{
    int32_t classes = 0;
    for (int index = 0; index < 4; ++index)
        if (m_classes[index]->isChecked())
            classes |= CLASS_BITS[index];
    // When Generate returns an error the field is cleared, which disables OK, so an accepted
    // dialog always carries a non-empty password.
    ErrorOr<SecretString> made = CPasswordGeneratorComponent::Generate(
        m_length->value(), classes, [](void* buffer, size_t size) { platform::randomBytes(buffer, size); });
    m_generated->setText(made ? QString::fromLatin1(made.value().str().c_str()) : QString());
    m_ok->setEnabled(!m_generated->text().isEmpty());
}

SecretString GeneratorDialog::password() const
{
    return SecretString(m_generated->text().toStdString());
}

GeneratorDialogComponent::RunAnswer GeneratorDialogComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    // The old password is removed first, so a cancelled run leaves no earlier password in the
    // state.
    state.Remove(GeneratorTag::PASSWORD);
    const GeneratorSettings defaults;
    // Missing parameters fall back to the defaults of GeneratorSettings.
    const int32_t length = parameters.GetLong(GeneratorTag::LENGTH, defaults.length);
    const int32_t classes = parameters.GetLong(GeneratorTag::CLASSES, defaults.classes);
    SecretString password;
    // The dialog is built, parented to the active window and run inside this call, and an accepted
    // password is copied out through the captured reference.
    RunOnUiThread([&] {
        GeneratorDialog dialog(length, classes, QApplication::activeWindow());
        if (dialog.exec() == QDialog::Accepted)
            password = dialog.password();
    });
    // An empty password means the dialog was not accepted, so the default RunAnswer is returned
    // and nothing is stored.
    if (password.str().empty())
        return {};
    // Plain ASCII: the stored bytes are the text itself.
    state.SetText(GeneratorTag::PASSWORD, password.str());
    return {1, true};
}

} // namespace devadire::desktop
