/*
 * Makes an OK/Cancel button box in the active language whose buttons accept or reject the given
 * dialog. The dialog is the box's parent and so owns it.
 */
#include "desktop/DialogButtons.h"

#include "app/LocalisedStrings.h"
#include "desktop/StringIds.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace devadire::desktop {

QDialogButtonBox* OkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(GetString(STRING_OK)));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromStdString(GetString(STRING_CANCEL)));
    // Wired to accept and reject, so exec() returns QDialog::Accepted only for OK.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace devadire::desktop
