#pragma once

#include "ItemDelegate.h"

// The lesson tree paints its rows as the category tree does: without a focus frame.
using XItemDelegate = ItemDelegate;
