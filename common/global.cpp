#include "global.h"

GlobalRecord theGlobal;
