#include "serialline.h"

SerialLine::~SerialLine() = default;
