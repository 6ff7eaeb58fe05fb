#include "BaseTools.h"

void BaseTools::keep_awake() {}
