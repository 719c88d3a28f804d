#include "openedline.h"

OpenedLine::~OpenedLine() = default;
