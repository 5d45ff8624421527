// The core set plus the widget headers the screens share.
#pragma once

#include "core_pch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
