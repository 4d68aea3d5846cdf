/*
 * Gathers user-made events into a SHA-256 pool and turns them into the requested bytes. The pad
 * label passes its mouse moves and key presses to eventFilter, which hashes each one as two 64-bit
 * values through collect. collect also counts the events and enables OK once the count reaches the
 * clamped target. takeBytes, called after the dialog is accepted, XORs the system's random bytes
 * with 32-byte masks derived from the pool, then resets the pool. RandomCollectorComponent::Run
 * checks the requested size, shows the dialog on the UI thread and stores the result in the state
 * set.
 */
#include "desktop/RandomCollectorDialog.h"

#include "app/LocalisedStrings.h"
#include "desktop/DialogButtons.h"
#include "desktop/StringIds.h"
#include "desktop/UiThread.h"
#include "platform/FileSystem.h"
#include "platform/Wipe.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace devadire::desktop {

namespace {

QString text(uint32_t id)
{
    return QString::fromStdString(GetString(id));
}

qint64 clockTicks()
{
    // Started on the first call and shared by every later call, so the first event's time is near
    // zero and later times count nanoseconds from it.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

} // namespace

RandomCollectorDialog::RandomCollectorDialog(int32_t bytesWanted, QWidget* parent)
    : QDialog(parent)
    , m_wanted(bytesWanted)
    , m_needed(std::clamp(bytesWanted, 32, 256))
    , m_pad(new QLabel(text(STRING_RANDOM_INSTRUCTIONS)))
    , m_progress(new QProgressBar)
{
    setObjectName(QStringLiteral("randomDialog"));
    setWindowTitle(text(STRING_RANDOM_TITLE));
    m_pad->setObjectName(QStringLiteral("pad"));
    m_pad->setWordWrap(true);
    m_pad->setAlignment(Qt::AlignCenter);
    m_pad->setMinimumSize(360, 200);
    m_pad->setFrameShape(QFrame::StyledPanel);
    // Without tracking, the pad would report mouse moves only while a button is held.
    m_pad->setMouseTracking(true);
    m_pad->setFocusPolicy(Qt::StrongFocus);
    // Sends the pad's events through eventFilter before the pad sees them.
    m_pad->installEventFilter(this);
    m_progress->setObjectName(QStringLiteral("collected"));
    m_progress->setRange(0, m_needed);

    QDialogButtonBox* buttons = OkCancelButtons(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pad, 1);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    m_pad->setFocus();
}

RandomCollectorDialog::~RandomCollectorDialog()
{
    m_pool.reset();
}

bool RandomCollectorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pad) {
        if (event->type() == QEvent::MouseMove) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            // Scaling by 1000 keeps three decimals of each coordinate, and y moves 24 bits up
            // before the XOR: (12.5, 3.25) gives 12500 ^ (3250 << 24), paired with the elapsed
            // time.
            collect(static_cast<qint64>(at.x() * 1000) ^ (static_cast<qint64>(at.y() * 1000) << 24), clockTicks());
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            collect(static_cast<qint64>(key->key()) ^ (static_cast<qint64>(key->nativeScanCode()) << 32), clockTicks());
            // Consuming the key keeps it from the pad and from propagating to the dialog, so keys
            // such as Escape or Enter pressed over the pad only feed the pool.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RandomCollectorDialog::collect(qint64 a, qint64 b)
{
    const qint64 values[] = {a, b};
    m_pool.addData(QByteArrayView(reinterpret_cast<const char*>(values), sizeof values));
    // The count stops at m_needed so it stays within the bar's range; events after that are still
    // hashed.
    m_collected = std::min(m_collected + 1, m_needed);
    m_progress->setValue(m_collected);
    m_ok->setEnabled(m_collected >= m_needed);
}

std::vector<uint8_t> RandomCollectorDialog::takeBytes()
{
    // Sized by the requested count, not the event count; a negative request gives an empty vector.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(0, m_wanted)));
    platform::randomBytes(bytes.data(), bytes.size());
    // Each 32-byte piece is mixed with the hash of the events and the piece's number.
    const QByteArray seed = m_pool.result();
    // One SHA-256 mask covers each 32 bytes: 70 bytes use pieces 0, 1 and 2, and the last piece
    // covers only 6 bytes.
    for (size_t offset = 0, piece = 0; offset < bytes.size(); offset += 32, ++piece) {
        QCryptographicHash mixer(QCryptographicHash::Sha256);
        mixer.addData(seed);
        mixer.addData(QByteArrayView(reinterpret_cast<const char*>(&piece), sizeof piece));
        const QByteArray mask = mixer.result();
        for (size_t index = 0; index < 32 && offset + index < bytes.size(); ++index)
            bytes[offset + index] ^= static_cast<uint8_t>(mask[static_cast<qsizetype>(index)]);
    }
    // The pool starts over, so a second call would mix with the hash of no events.
    m_pool.reset();
    return bytes;
}

RandomCollectorComponent::RunAnswer RandomCollectorComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    // Removed first, so every failing return leaves no block from an earlier run.
    state.Remove(RandomTag::BLOCK);
    const CTypedValue* wanted = parameters.Find(RandomTag::BLOCK);
    if (!wanted || wanted->Type() != ValueType::Long)
        return {};
    const int32_t count = wanted->LongValue();
    // Requests outside 0..MAX_BYTES (1 MiB) fail without showing the dialog.
    if (count < 0 || count > MAX_BYTES)
        return {};
    std::vector<uint8_t> bytes;
    bool accepted = false;
    // Capturing by reference works here because RunOnUiThread waits until the dialog has closed.
    RunOnUiThread([&] {
        RandomCollectorDialog dialog(count, QApplication::activeWindow());
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted)
            bytes = dialog.takeBytes();
    });
    if (!accepted)
        return {};
    state.Set(RandomTag::BLOCK, CTypedValue::Block(bytes.data(), bytes.size()));
    // The local copy is wiped once the state holds the block.
    WipeBuffer(bytes.data(), bytes.size());
    return {1, true};
}

} // namespace devadire::desktop
