// The host's units: the widget set (the host links its own Qt modules, so it
// compiles this header for itself).
#pragma once

#include "widgets_pch.h"
