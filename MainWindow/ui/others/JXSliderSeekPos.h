#pragma once

#include <QSlider>

namespace zr {
class ZrPlayer;
}

// The seek slider of the control bar. Positions are in slider units: ten-thousandths of the
// lesson for lessons longer than 10 s, milliseconds otherwise. While the user presses and drags
// it, it seeks the player continuously with the sound muted, and it ignores the engine's reports
// until the engine has caught up. Marks A and B (0: none) loop the segment between them.
class JXSliderSeekPos : public QSlider
{
    Q_OBJECT

public:
    explicit JXSliderSeekPos(QWidget* parent = nullptr);

    // A new player (null at a stop) clears the segment.
    void set_player(zr::ZrPlayer* player);
    void set_progress(qint64 position, qint64 duration);
    int value_at(const QMouseEvent* event) const;

signals:
    // The user has let go of the slider after seeking the player.
    void sg_seek_done();

public slots:
    void slot_doSeek(int value, bool released);
    void slot_setStart(bool on);
    void slot_setEnd(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void order_marks();

    zr::ZrPlayer* m_player = nullptr;
    int m_skipCount = 0;
    bool m_wasMuted = false;
    qint64 m_markA = 0;
    qint64 m_markB = 0;
    qint64 m_position = 0;
};
