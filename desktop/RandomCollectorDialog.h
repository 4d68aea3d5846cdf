#pragma once

#include "components/CDialogComponent.h"
#include "components/IRandomComponent.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDialog>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace devadire::desktop {

// Collects randomness from the user's mouse movements and key presses over its pad. When enough
// events came, OK gives the bytes: the operating system's random bytes mixed with a hash of the
// events, so that the result is never weaker than the system's source.
class RandomCollectorDialog final : public QDialog
{
    Q_OBJECT

public:
    RandomCollectorDialog(int32_t bytesWanted, QWidget* parent = nullptr);
    ~RandomCollectorDialog() override;

    // Events needed before OK is possible.
    int EventsNeeded() const { return m_needed; }
    int EventsCollected() const { return m_collected; }
    // The bytes asked for; call once after the dialog was accepted.
    std::vector<uint8_t> takeBytes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void collect(qint64 a, qint64 b);

    int32_t m_wanted;
    int m_needed;
    int m_collected = 0;
    QCryptographicHash m_pool{QCryptographicHash::Sha256};
    QLabel* m_pad;
    QProgressBar* m_progress;
    QPushButton* m_ok;
};

// The random-data collector component of the desktop: the dialog above.
class RandomCollectorComponent final : public CDialogComponent<IRandomComponent>
{
public:
    static constexpr int32_t MAX_BYTES = 1 << 20;

protected:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;
};

} // namespace devadire::desktop
