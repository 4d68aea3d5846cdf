#pragma once

#include "components/CDialogComponent.h"
#include "components/IPasswordGeneratorComponent.h"
#include "platform/Wipe.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace devadire::desktop {

// Makes a random password of the chosen length from the chosen kinds of characters; every change
// draws a new one, and "Generate" draws again.
class GeneratorDialog final : public QDialog
{
    Q_OBJECT

public:
    GeneratorDialog(int32_t length, int32_t classes, QWidget* parent = nullptr);
    ~GeneratorDialog() override;

    SecretString password() const;

private:
    void generate();

    QSpinBox* m_length;
    QCheckBox* m_classes[4];
    QLineEdit* m_generated;
    QPushButton* m_ok;
};

// The password generator component of the desktop: the dialog above.
class GeneratorDialogComponent final : public CDialogComponent<IPasswordGeneratorComponent>
{
protected:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;
};

} // namespace devadire::desktop
