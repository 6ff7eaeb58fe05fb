/*
 * Gives the button a fixed object name and its starting caption.
 */
#include "SplitterButton.h"

SplitterButton::SplitterButton()
{
    setObjectName("toolButton_Split");
    setText(tr("展开"));
}
