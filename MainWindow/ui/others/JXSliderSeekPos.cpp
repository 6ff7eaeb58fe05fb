/*
 * Turns mouse positions into engine seeks and engine reports into slider positions. A press mutes
 * the sound, arms m_skipCount and seeks; moves seek again; the release restores the sound and
 * emits sg_seek_done. In the other direction set_progress scales a report to slider units, drops
 * it while m_skipCount is above 0, and seeks back to m_markA once m_markB is passed.
 */
#include "JXSliderSeekPos.h"

#include "ZrPlayer.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace {

constexpr qint64 kScaledRange = 10000;
// Reports that must reach the pressed position before the slider follows the engine again.
constexpr int kReportsAfterPress = 5;

} // namespace

JXSliderSeekPos::JXSliderSeekPos(QWidget* parent)
    : QSlider(parent)
{
    setMinimum(0);
}

void JXSliderSeekPos::set_player(zr::ZrPlayer* player)
{
    m_markA = 0;
    m_markB = 0;
    m_position = 0;
    m_player = player;
}

void JXSliderSeekPos::set_progress(qint64 position, qint64 duration)
{
    qint64 rangeMaximum = duration;
    if (duration > kScaledRange) {
        // With a duration of 60000, position 15000 becomes 15000 * 10000 / 60000 = 2500.
        // Multiplying first matters: the integer division 15000 / 60000 would give 0.
        position = position * kScaledRange / duration;
        rangeMaximum = kScaledRange;
    }
    if (m_skipCount > 0) {
        // Reports short of the slider position do not count down, so a slow forward seek cannot
        // pull the handle back.
        if (position >= sliderPosition())
            --m_skipCount;
        return;
    }
    setRange(0, int(rangeMaximum));
    setSliderPosition(int(position));
    m_position = position;
    // With only the end mark set, m_markA is 0 and the loop restarts at the lesson's beginning.
    if (m_markB != 0 && position > m_markB) {
        qDebug() << "segment loop:" << position << m_markB << m_markA;
        slot_doSeek(int(m_markA), false);
    }
}

int JXSliderSeekPos::value_at(const QMouseEvent* event) const
{
    const double fraction = event->position().x() / width();
    return int(minimum() + (maximum() - minimum()) * fraction);
}

// A range of 0 (no duration known yet) has no position to seek to.
void JXSliderSeekPos::slot_doSeek(int value, bool released)
{
    if (!m_player)
        return;
    if (released) {
        if (!m_wasMuted)
            m_player->muteSound(false, 100);
        return;
    }
    if (maximum() != 0)
        m_player->seek(value, maximum());
}

void JXSliderSeekPos::slot_setStart(bool on)
{
    m_markA = on ? m_position : 0;
    order_marks();
    update();
}

void JXSliderSeekPos::slot_setEnd(bool on)
{
    m_markB = on ? m_position : 0;
    order_marks();
    update();
}

void JXSliderSeekPos::order_marks()
{
    if (m_markB != 0 && m_markB < m_markA)
        std::swap(m_markA, m_markB);
}

void JXSliderSeekPos::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    if (!m_player)
        return;
    m_skipCount = kReportsAfterPress;
    // Read before muting, so that the release leaves a sound muted that was already muted before
    // the press.
    m_wasMuted = m_player->isMutedSound();
    if (!m_wasMuted)
        m_player->muteSound(true, 100);
    const int value = value_at(event);
    slot_doSeek(value, false);
    setValue(value);
}

void JXSliderSeekPos::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
    const int value = value_at(event);
    setValue(value);
    slot_doSeek(value, false);
}

void JXSliderSeekPos::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (!m_player)
        return;
    slot_doSeek(value_at(event), true);
    emit sg_seek_done();
}

void JXSliderSeekPos::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (maximum() == 0)
        return;
    QPainter painter(this);
    // Pixels per slider unit: at width 500 and maximum 10000, a mark at 2500 is drawn at x = 125.
    const double scale = double(width()) / maximum();
    if (m_markA != 0)
        painter.drawPixmap(int(m_markA * scale), 2, QPixmap(":/themes/images/start.png"));
    if (m_markB != 0)
        painter.drawPixmap(int(m_markB * scale), 2, QPixmap(":/themes/images/end.png"));
}
