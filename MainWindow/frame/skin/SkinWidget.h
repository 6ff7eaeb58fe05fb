#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

namespace zr {

// The interface every window frame of the program offers its content and its callers.
class SkinWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinWidget)

public:
    SkinWidget();

    virtual void setShadow(bool on);
    virtual void setResizable(bool on);
    virtual void setMaxVisible(bool visible);
    virtual void setMinVisible(bool visible);
    virtual void setOtherVisible(bool visible);
    virtual void showForm();
    virtual void setUserVisible(bool on) = 0;

signals:
    void sg_about(QPoint pos);
    void sg_user(bool on);

public slots:
    virtual void slot_showNormal();
    virtual void slot_resize(int w, int h);
    virtual void slot_UserText(const QString& text);
};

} // namespace zr
