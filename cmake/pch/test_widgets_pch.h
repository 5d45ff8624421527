// The test set for tests that reach widgets.
#pragma once

#include "test_pch.h"

#include <QApplication>
#include <QWidget>
