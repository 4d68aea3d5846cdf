/*
 * Lets the user pick carrier files in file dialogs and leaves the file work to
 * CPathCarrierCreator. A choice for a payload loops over save dialogs, measures an existing file
 * first and reports why it is refused; updates and checks go straight to a creator with default
 * options and the same reporter.
 */
#include "desktop/CarrierChooser.h"

#include "app/LocalisedStrings.h"
#include "desktop/FileDialog.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"
#include "platform/FileSystem.h"
#include "providers/CPathCarrierCreator.h"

#include <QApplication>

namespace devadire::desktop {

namespace {

constexpr int32_t CHOICE_FAILED = CPathCarrierCreator::CHOICE_FAILED;

// save selects the save dialog, which also accepts names not yet existing; an empty string is what
// the callers treat as cancelled.
std::string askForCarrier(bool save)
{
    QString chosen;
    RunOnUiThread([&] {
        QString caption = QString::fromStdString(GetString(STRING_CHOOSE_CARRIER));
        QString filter = QStringLiteral("*.bmp *.wav *.dib");
        chosen = save ? FileDialog::instance().getSaveFileName(QApplication::activeWindow(), caption, {}, filter)
                      : FileDialog::instance().getOpenFileName(QApplication::activeWindow(), caption, {}, filter);
    });
    return chosen.toStdString();
}

// Replaces the first two "%s" in turn; a missing one leaves the text unchanged. "%s of %s" with
// 300 and 500 gives "300 of 500".
std::string replaceTwice(std::string text, const std::string& first, const std::string& second)
{
    for (const std::string* value : {&first, &second})
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, *value);
    return text;
}

} // namespace

CarrierChooser::CarrierChooser(Reporter reporter)
    : m_reporter(std::move(reporter))
{ }

int32_t CarrierChooser::ChooseCarrier(const std::string&, CarrierPaths& paths)
{
    std::string path = askForCarrier(false);
    if (path.empty())
        return CHOICE_FAILED;
    paths.chosen = path;
    // The file is used in place, so no temporary copy is named.
    paths.temporaryCopy.clear();
    return CHOICE_OK;
}

int32_t CarrierChooser::ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths)
{
    // Only an empty answer from the dialog leaves the loop without a carrier.
    for (;;) {
        std::string path = askForCarrier(true);
        if (path.empty())
            return CHOICE_FAILED;
        // A new name skips measuring; createWhenMissing below lets the creator make the carrier.
        if (platform::exists(path)) {
            ErrorOr<uint32_t> capacity = CPathCarrierCreator::MeasureCapacity(path);
            if (!capacity) {
                m_reporter(capacity.error().message);
                continue;
            }
            // A file holding 300 bytes when 500 are needed is refused with both numbers and the
            // dialog comes again.
            if (capacity.value() < bytes) {
                m_reporter(replaceTwice(GetString(STRING_CARRIER_TOO_SMALL_FOR), std::to_string(capacity.value()),
                                        std::to_string(bytes)));
                continue;
            }
        }
        CarrierChoiceOptions options;
        options.path = path;
        options.createWhenMissing = true;
        CPathCarrierCreator creator(options, m_reporter);
        if (creator.ChooseCarrierForBytes(bytes, paths) == CHOICE_OK)
            return CHOICE_OK;
    }
}

int32_t CarrierChooser::UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                                      std::string& updatedPath)
{
    return CPathCarrierCreator({}, m_reporter).UpdateCarrier(path, number, secondPath, updatedPath);
}

int32_t CarrierChooser::CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second,
                                     std::string& updatedPath, std::string& secondPath)
{
    return CPathCarrierCreator({}, m_reporter).CheckCarrier(path, neededBytes, second, updatedPath, secondPath);
}

} // namespace devadire::desktop
