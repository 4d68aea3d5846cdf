#pragma once

class QDialog;
class QDialogButtonBox;

namespace devadire::desktop {

// OK and Cancel for `dialog`, in the active language, accepting and rejecting it.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

} // namespace devadire::desktop
