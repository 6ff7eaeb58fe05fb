#pragma once

#include <QToolButton>

// The slim tab at the video view's right edge that folds the list panel in and out.
class SplitterButton : public QToolButton
{
public:
    SplitterButton();
};
